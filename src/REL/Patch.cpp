#include "REL/Patch.h"

#include <cstring>
#include <vector>

#include "REL/VirtualMemory.h"

namespace REL
{
	namespace
	{
		// A rel32 branch: its opcode and the displacement's first bytes in one dword, then its last byte.
		constexpr std::size_t branch_width = sizeof(std::uint32_t) + sizeof(std::byte);
		// A pointer, such as a virtual table entry: one store, so no reader sees half of it.
		constexpr std::size_t pointer_width = sizeof(std::uint64_t);

		// Patched sites have no alignment of their own.
		using unaligned_u32 = std::uint32_t __attribute__((aligned(1)));
		using unaligned_u64 = std::uint64_t __attribute__((aligned(1)));

		// Makes a range writable and executable while it lives, then gives every page of it back the
		// protection it had: a range that crosses a page boundary may cross into other protection.
		class ProtectionGuard
		{
		public:
			ProtectionGuard(std::byte* a_address, std::size_t a_count)
			{
				const std::uintptr_t page_size = vm::page_size();
				const auto first = reinterpret_cast<std::uintptr_t>(a_address);
				const auto last = first + (a_count - 1);
				_pages.reserve((last / page_size - first / page_size) + 1);
				for (auto page = first - first % page_size; page <= last; page += page_size) {
					const auto previous = vm::protect(page, vm::protect_execute_readwrite);
					if (!previous) {
						restore();
						return;
					}
					_pages.push_back({page, *previous});
					if (page > UINTPTR_MAX - page_size) {
						break;
					}
				}
				_raised = true;
			}

			~ProtectionGuard() { restore(); }

			ProtectionGuard(const ProtectionGuard&) = delete;
			ProtectionGuard& operator=(const ProtectionGuard&) = delete;

			[[nodiscard]] bool raised() const noexcept { return _raised; }

		private:
			struct page_t
			{
				std::uintptr_t address;
				std::uint32_t protection;
			};

			void restore() noexcept
			{
				for (const auto& page : _pages) {
					static_cast<void>(vm::protect(page.address, page.protection));
				}
				_pages.clear();
			}

			std::vector<page_t> _pages;
			bool _raised{false};
		};

		// Volatile stores of a fixed width: the compiler may neither merge nor split them, so code
		// that another thread could be reading changes in the steps the caller expects.
		void store(std::byte* a_to, const std::byte* a_from, std::size_t a_count) noexcept
		{
			switch (a_count) {
			case branch_width: {
				std::uint32_t low = 0;
				std::memcpy(&low, a_from, sizeof(low));
				*reinterpret_cast<volatile unaligned_u32*>(a_to) = low;
				*reinterpret_cast<volatile std::byte*>(a_to + sizeof(low)) = a_from[sizeof(low)];
				break;
			}
			case pointer_width: {
				std::uint64_t value = 0;
				std::memcpy(&value, a_from, sizeof(value));
				*reinterpret_cast<volatile unaligned_u64*>(a_to) = value;
				break;
			}
			default:
				std::memcpy(a_to, a_from, a_count);
				break;
			}
		}
	} // namespace

	bool patch_memory(std::uintptr_t a_address, const void* a_bytes, std::size_t a_count) noexcept
	{
		if (a_count == 0) {
			return true;
		}
		auto* const target = reinterpret_cast<std::byte*>(a_address);
		try {
			const ProtectionGuard guard{target, a_count};
			if (!guard.raised()) {
				return false;
			}
			store(target, static_cast<const std::byte*>(a_bytes), a_count);
			return true;
		} catch (...) {
			return false; // no room to note the pages' protection: nothing was raised or written
		}
	}
} // namespace REL
