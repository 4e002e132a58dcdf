#pragma once

// Address-space fixtures for the trampoline and patch tests: regions as the system reports them,
// stretches of reserved address space with pages committed at chosen offsets, and code placed in
// the simulated engine's space.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace tcmwd::game::memory
{
	inline MEMORY_BASIC_INFORMATION region_at(std::uintptr_t a_address)
	{
		MEMORY_BASIC_INFORMATION region{};
		if (::VirtualQuery(reinterpret_cast<const void*>(a_address), &region, sizeof(region)) == 0) {
			throw std::runtime_error("VirtualQuery failed");
		}
		return region;
	}

	inline DWORD protection_at(std::uintptr_t a_address)
	{
		return region_at(a_address).Protect;
	}

	inline std::uintptr_t granularity()
	{
		SYSTEM_INFO system{};
		::GetSystemInfo(&system);
		return system.dwAllocationGranularity;
	}

	inline std::uintptr_t page_size()
	{
		SYSTEM_INFO system{};
		::GetSystemInfo(&system);
		return system.dwPageSize;
	}

	inline std::vector<std::uint8_t> bytes_at(std::uintptr_t a_address, std::size_t a_count)
	{
		const auto* from = reinterpret_cast<const std::uint8_t*>(a_address);
		return {from, from + a_count};
	}

	// A stretch of address space, reserved while it lives, in which pages are committed on demand.
	class AddressSpan
	{
	public:
		explicit AddressSpan(std::size_t a_size)
		    : _base(reinterpret_cast<std::uintptr_t>(::VirtualAlloc(nullptr, a_size, MEM_RESERVE, PAGE_NOACCESS))),
		      _size(a_size)
		{
			if (_base == 0) {
				throw std::runtime_error("cannot reserve the address span");
			}
		}

		~AddressSpan() { ::VirtualFree(reinterpret_cast<void*>(_base), 0, MEM_RELEASE); }

		AddressSpan(const AddressSpan&) = delete;
		AddressSpan& operator=(const AddressSpan&) = delete;

		[[nodiscard]] std::uintptr_t base() const noexcept { return _base; }
		[[nodiscard]] std::size_t size() const noexcept { return _size; }

		// Commits the pages that hold [a_address, a_address + a_count) with a_protection.
		void commit(std::uintptr_t a_address, std::size_t a_count, DWORD a_protection = PAGE_EXECUTE_READWRITE) const
		{
			const auto first = a_address - a_address % page_size();
			const auto length = a_address + a_count - first;
			if (!::VirtualAlloc(reinterpret_cast<void*>(first), length, MEM_COMMIT, PAGE_READWRITE)) {
				throw std::runtime_error("cannot commit in the address span");
			}
			DWORD ignored = 0;
			if (a_protection != PAGE_READWRITE &&
			    !::VirtualProtect(reinterpret_cast<void*>(first), length, a_protection, &ignored)) {
				throw std::runtime_error("cannot protect in the address span");
			}
		}

		// Commits and fills the pages, then gives them a_protection.
		void place(std::uintptr_t a_address, std::span<const std::uint8_t> a_bytes,
		           DWORD a_protection = PAGE_EXECUTE_READWRITE) const
		{
			commit(a_address, a_bytes.size(), PAGE_READWRITE);
			std::memcpy(reinterpret_cast<void*>(a_address), a_bytes.data(), a_bytes.size());
			DWORD ignored = 0;
			if (!::VirtualProtect(reinterpret_cast<void*>(a_address), a_bytes.size(), a_protection, &ignored)) {
				throw std::runtime_error("cannot protect in the address span");
			}
		}

	private:
		std::uintptr_t _base;
		std::size_t _size;
	};

	// Writes code into the game's own (execute-read) pages, as the engine's code would be there.
	inline void place_code(std::byte* a_at, std::span<const std::uint8_t> a_code)
	{
		DWORD previous = 0;
		if (!::VirtualProtect(a_at, a_code.size(), PAGE_EXECUTE_READWRITE, &previous)) {
			throw std::runtime_error("cannot raise the protection of the game's code");
		}
		std::memcpy(a_at, a_code.data(), a_code.size());
		DWORD ignored = 0;
		::VirtualProtect(a_at, a_code.size(), previous, &ignored);
		::FlushInstructionCache(::GetCurrentProcess(), a_at, a_code.size());
	}
} // namespace tcmwd::game::memory
