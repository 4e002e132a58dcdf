/*
 * Wraps the Windows calls that query, allocate, release and protect memory, using plain integers
 * and small result structs in place of Windows types. The functions are noexcept and hand failures
 * back as values: an error code beside an empty result, or nullopt. The trampoline's search for a
 * free block is built on query, allocation_granularity and allocate_at.
 */
#include "REL/VirtualMemory.h"

#include <windows.h>

#include <vector>

#include "REL/Unicode.h"

namespace REL::vm
{
	// These checks stop the build if a constant differs from its Windows counterpart. The
	// functions below rely on that, since they pass states and protections through without
	// translating them.
	static_assert(state_commit == MEM_COMMIT && state_reserve == MEM_RESERVE && state_free == MEM_FREE);
	static_assert(error_invalid_address == ERROR_INVALID_ADDRESS);
	static_assert(protect_noaccess == PAGE_NOACCESS && protect_readonly == PAGE_READONLY &&
	              protect_readwrite == PAGE_READWRITE && protect_writecopy == PAGE_WRITECOPY);
	static_assert(protect_execute == PAGE_EXECUTE && protect_execute_read == PAGE_EXECUTE_READ &&
	              protect_execute_readwrite == PAGE_EXECUTE_READWRITE &&
	              protect_execute_writecopy == PAGE_EXECUTE_WRITECOPY && protect_guard == PAGE_GUARD);

	namespace
	{
		SYSTEM_INFO system_info() noexcept
		{
			SYSTEM_INFO system{};
			::GetSystemInfo(&system);
			return system;
		}

		// The last component of a module's path; empty when the system gives no path.
		std::string file_name_of(HMODULE a_module) noexcept
		{
			try {
				std::vector<wchar_t> path(MAX_PATH);
				for (;;) {
					const auto size = static_cast<DWORD>(path.size());
					const auto length = ::GetModuleFileNameW(a_module, path.data(), size);
					if (length == 0) {
						return {};
					}
					// A truncated path returns the full buffer size, so a smaller length proves
					// that the path is complete. Otherwise the buffer doubles, from 260 to 520 and
					// so on.
					if (length < size) {
						std::wstring_view text{path.data(), length};
						const auto slash = text.find_last_of(L"\\/");
						if (slash != std::wstring_view::npos) {
							text.remove_prefix(slash + 1);
						}
						auto narrow = utf16_to_utf8(text);
						return narrow ? std::move(*narrow) : std::string{};
					}
					// Doubling beyond this point would no longer fit the DWORD that carries the
					// size.
					if (size > UINT32_MAX / 2) {
						return {};
					}
					path.resize(static_cast<std::size_t>(size) * 2);
				}
			} catch (...) {
				return {};
			}
		}
	} // namespace

	std::size_t page_size() noexcept
	{
		return system_info().dwPageSize;
	}

	std::size_t allocation_granularity() noexcept
	{
		return system_info().dwAllocationGranularity;
	}

	query_t query(std::uintptr_t a_address) noexcept
	{
		MEMORY_BASIC_INFORMATION region{};
		// The region found starts at the page holding a_address, so its base can lie below the
		// address asked for.
		if (::VirtualQuery(reinterpret_cast<const void*>(a_address), &region, sizeof(region)) == 0) {
			return {std::nullopt, ::GetLastError()};
		}
		return {region_t{reinterpret_cast<std::uintptr_t>(region.BaseAddress), region.RegionSize, region.State,
		                 region.Protect},
		        0};
	}

	std::optional<module_t> module_at(std::uintptr_t a_address) noexcept
	{
		HMODULE module = nullptr;
		// The first flag makes the name parameter an address inside the module. The second leaves
		// the reference count alone, so no FreeLibrary is owed, but the result does not keep the
		// module loaded either.
		if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
		                          reinterpret_cast<LPCWSTR>(a_address), &module) ||
		    !module) {
			return std::nullopt;
		}
		try {
			return module_t{file_name_of(module), reinterpret_cast<std::uintptr_t>(module)};
		} catch (...) {
			return std::nullopt;
		}
	}

	allocation_t allocate_at(std::uintptr_t a_start, std::size_t a_size) noexcept
	{
		// With a nonzero a_start Windows allocates there or fails; it does not pick another place.
		auto* const block =
		    ::VirtualAlloc(reinterpret_cast<void*>(a_start), a_size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
		return {block, block ? 0 : static_cast<std::uint32_t>(::GetLastError())};
	}

	// MEM_RELEASE frees the whole reservation, so a_block must be the address that allocate_at
	// returned.
	void release(void* a_block) noexcept
	{
		::VirtualFree(a_block, 0, MEM_RELEASE);
	}

	std::optional<std::uint32_t> protect(std::uintptr_t a_address, std::uint32_t a_protection) noexcept
	{
		DWORD previous = 0;
		// Protection applies to whole pages, so a size of 1 changes the entire page that holds
		// a_address. The previous value is returned so that the caller can restore it.
		if (!::VirtualProtect(reinterpret_cast<void*>(a_address), 1, a_protection, &previous)) {
			return std::nullopt;
		}
		return previous;
	}
} // namespace REL::vm
