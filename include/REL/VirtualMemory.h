#pragma once

// The process's virtual memory, as the code patching and the installation see it: the facts of a
// range (state and protection), the module that holds an address, and the allocation and
// protection of pages. The only place that asks the system about memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace REL::vm
{
	// The system's values of the states and protections that the callers tell apart.
	inline constexpr std::uint32_t state_commit = 0x1000;
	inline constexpr std::uint32_t state_reserve = 0x2000;
	inline constexpr std::uint32_t state_free = 0x10000;

	inline constexpr std::uint32_t protect_noaccess = 0x01;
	inline constexpr std::uint32_t protect_readonly = 0x02;
	inline constexpr std::uint32_t protect_readwrite = 0x04;
	inline constexpr std::uint32_t protect_writecopy = 0x08;
	inline constexpr std::uint32_t protect_execute = 0x10;
	inline constexpr std::uint32_t protect_execute_read = 0x20;
	inline constexpr std::uint32_t protect_execute_readwrite = 0x40;
	inline constexpr std::uint32_t protect_execute_writecopy = 0x80;
	inline constexpr std::uint32_t protect_guard = 0x100;

	// The error a query gives for an address that no region holds.
	inline constexpr std::uint32_t error_invalid_address = 487;

	struct region_t
	{
		std::uintptr_t base{0};
		std::size_t size{0};
		std::uint32_t state{0};
		std::uint32_t protect{0}; // the pages' current protection, not the one they were allocated with
	};

	// The region that holds a_address, or the system's error code when it cannot be queried.
	struct query_t
	{
		std::optional<region_t> region;
		std::uint32_t error{0};
	};

	// The loaded module whose image holds an address: its file name (UTF-8) and where it starts.
	struct module_t
	{
		std::string file_name;
		std::uintptr_t base{0};
	};

	// Committed pages that can run: not a guard page, and an executable protection.
	[[nodiscard]] constexpr bool is_executable(const region_t& a_region) noexcept
	{
		if (a_region.state != state_commit || (a_region.protect & protect_guard) != 0) {
			return false;
		}
		switch (a_region.protect) {
		case protect_execute:
		case protect_execute_read:
		case protect_execute_readwrite:
		case protect_execute_writecopy:
			return true;
		default:
			return false;
		}
	}

	// Committed pages that can be read without a fault.
	[[nodiscard]] constexpr bool is_readable(const region_t& a_region) noexcept
	{
		if (a_region.state != state_commit || (a_region.protect & protect_guard) != 0) {
			return false;
		}
		return a_region.protect != protect_noaccess && a_region.protect != protect_execute && a_region.protect != 0;
	}

	[[nodiscard]] std::size_t page_size() noexcept;
	[[nodiscard]] std::size_t allocation_granularity() noexcept;

	[[nodiscard]] query_t query(std::uintptr_t a_address) noexcept;

	// The module whose image holds a_address; absent for memory of no module.
	[[nodiscard]] std::optional<module_t> module_at(std::uintptr_t a_address) noexcept;

	// Commits a_size bytes writable and executable exactly at a_start; null and the system's error
	// code when the system gives no block there.
	struct allocation_t
	{
		void* block{nullptr};
		std::uint32_t error{0};
	};
	[[nodiscard]] allocation_t allocate_at(std::uintptr_t a_start, std::size_t a_size) noexcept;

	void release(void* a_block) noexcept;

	// Sets the protection of the page that holds a_address and returns the one it had; absent when
	// the system refuses.
	[[nodiscard]] std::optional<std::uint32_t> protect(std::uintptr_t a_address, std::uint32_t a_protection) noexcept;
} // namespace REL::vm
