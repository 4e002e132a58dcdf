#pragma once

// Where a trampoline block of its own may be placed: the window around the game's code that a
// rel32 branch can reach, and the aligned start that a free region offers.

#include <cstdint>
#include <optional>

namespace SKSE::detail
{
	// How far a rel32 branch reaches, either way.
	inline constexpr std::uint64_t branch_reach = 0x80000000;

	// From here on a window's upper bound is the top of the address space: near plus the reach
	// would reach or pass it.
	inline constexpr std::uint64_t first_near_without_upper_bound = UINT64_MAX - branch_reach;

	// Both take a granularity of 0 as 1: there is no boundary to keep to.
	[[nodiscard]] constexpr std::uint64_t align_up(std::uint64_t a_value, std::uint64_t a_granularity) noexcept
	{
		const auto g = a_granularity == 0 ? 1 : a_granularity;
		const auto rest = a_value % g;
		return rest == 0 ? a_value : a_value - rest + g;
	}

	[[nodiscard]] constexpr std::uint64_t align_down(std::uint64_t a_value, std::uint64_t a_granularity) noexcept
	{
		const auto g = a_granularity == 0 ? 1 : a_granularity;
		return a_value - a_value % g;
	}

	// [lo, hi): the addresses the search walks, lo aligned up and hi aligned down to the granularity.
	struct search_window_t
	{
		std::uint64_t lo{0};
		std::uint64_t hi{0};

		friend constexpr bool operator==(const search_window_t&, const search_window_t&) noexcept = default;
	};

	[[nodiscard]] constexpr search_window_t search_window(std::uint64_t a_near, std::uint64_t a_granularity) noexcept
	{
		const auto lo = a_near >= branch_reach ? align_up(a_near - branch_reach, a_granularity) : 0;
		const auto hi =
		    a_near >= first_near_without_upper_bound ? UINT64_MAX : align_down(a_near + branch_reach, a_granularity);
		return {lo, hi};
	}

	// The start of a block of a_size bytes in the free region [a_base, a_end): the region's base
	// aligned up, when that leaves room for the block before the region ends. Address 0 is never
	// offered: asking the system for a block there means "anywhere", which may lie out of reach.
	[[nodiscard]] constexpr std::optional<std::uint64_t> block_start_in(std::uint64_t a_base, std::uint64_t a_end,
	                                                                    std::uint64_t a_size,
	                                                                    std::uint64_t a_granularity) noexcept
	{
		const auto g = a_granularity == 0 ? 1 : a_granularity;
		const auto below = align_down(a_base, g);
		if (below != a_base && below > UINT64_MAX - g) {
			return std::nullopt; // the next boundary lies past the top of the address space
		}
		const auto start = align_up(a_base, g);
		if (start == 0 || start >= a_end || a_end - start < a_size) {
			return std::nullopt;
		}
		return start;
	}
} // namespace SKSE::detail
