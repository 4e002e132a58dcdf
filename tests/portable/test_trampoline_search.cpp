/*
 * Checks the address arithmetic for finding room for a block near given code: rounding to a
 * granularity, the window of addresses within reach, and the place a block can take in a free
 * region. The functions work on plain 64-bit numbers, so the tables can probe both ends of the
 * address space without allocating memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "SKSE/TrampolineSearch.h"

using SKSE::detail::align_down;
using SKSE::detail::align_up;
using SKSE::detail::block_start_in;
using SKSE::detail::search_window;
using SKSE::detail::search_window_t;

namespace
{
	constexpr std::uint64_t granularity = 0x10000;
	constexpr std::uint64_t two_gib = 0x80000000;
} // namespace

TEST(TrampolineSearch, AlignsToTheGranularity)
{
	struct Case
	{
		std::uint64_t value;
		std::uint64_t up;
		std::uint64_t down;
	};
	// A value already on a boundary stays put in both directions; one byte more, 0x10001, goes up
	// to 0x20000 but down to 0x10000.
	const Case cases[] = {
	    {0, 0, 0},
	    {1, 0x10000, 0},
	    {0xFFFF, 0x10000, 0},
	    {0x10000, 0x10000, 0x10000},
	    {0x10001, 0x20000, 0x10000},
	    {0x7FFF'FFFF'FFFF, 0x8000'0000'0000, 0x7FFF'FFFF'0000},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(align_up(c.value, granularity), c.up);
		EXPECT_EQ(align_down(c.value, granularity), c.down);
	}
	EXPECT_EQ(align_up(0x1234, 0), 0x1234u) << "no granularity, no boundary";
	EXPECT_EQ(align_down(0x1234, 0), 0x1234u);
}

TEST(TrampolineSearch, WindowReachesTwoGibEitherWayOfNear)
{
	struct Case
	{
		const char* what;
		std::uint64_t near;
		search_window_t window;
	};
	// The window is rounded inwards so that it never exceeds the reach: near 0x143001234 less two
	// GiB is 0xC3001234, rounded up to 0xC3010000, and plus two GiB is 0x1C3001234, rounded down
	// to 0x1C3000000. A low end below zero becomes 0. A high end that reaches or passes UINT64_MAX
	// becomes UINT64_MAX itself, not rounded.
	const Case cases[] = {
	    {"the end of a game's code", 0x1'4300'1234, {0xC301'0000, 0x1'C300'0000}},
	    {"aligned near", 0x1'4000'0000, {0xC000'0000, 0x1'C000'0000}},
	    {"exactly two GiB", two_gib, {0, 0x1'0000'0000}},
	    {"just below two GiB starts at 0", two_gib - 1, {0, 0xFFFF'0000}},
	    {"low near starts at 0", 0x1000, {0, 0x8000'0000}},
	    {"near 0", 0, {0, two_gib}},
	    {"last near with an upper bound", 0xFFFF'FFFF'7FFF'FFFE, {0xFFFF'FFFF'0000'0000, 0xFFFF'FFFF'FFFF'0000}},
	    {"upper bound would reach the top", 0xFFFF'FFFF'7FFF'FFFF, {0xFFFF'FFFF'0000'0000, UINT64_MAX}},
	    {"top of the address space", UINT64_MAX, {0xFFFF'FFFF'8000'0000, UINT64_MAX}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const auto window = search_window(c.near, granularity);
		EXPECT_EQ(window.lo, c.window.lo);
		EXPECT_EQ(window.hi, c.window.hi);
	}
}

TEST(TrampolineSearch, FreeRegionOffersItsAlignedStartWhenTheBlockFitsBehindIt)
{
	struct Case
	{
		const char* what;
		std::uint64_t base;
		std::uint64_t end;
		std::uint64_t size;
		std::optional<std::uint64_t> start;
	};
	// The end is exclusive: 14 bytes from 0x100000000 need an end of at least 0x10000000E. An
	// unaligned base is rounded up first, so the fit is measured from 0x100010000, not from
	// 0x100001000. A region based at 0 yields nothing even when it is large, and neither does one
	// whose rounded base would wrap past 64 bits.
	const Case cases[] = {
	    {"aligned region", 0x1'0000'0000, 0x1'0001'0000, 14, 0x1'0000'0000},
	    {"aligned region exactly the size", 0x1'0000'0000, 0x1'0000'000E, 14, 0x1'0000'0000},
	    {"aligned region one byte short", 0x1'0000'0000, 0x1'0000'000D, 14, std::nullopt},
	    {"unaligned region with room after the boundary", 0x1'0000'1000, 0x1'0002'0000, 14, 0x1'0001'0000},
	    {"exactly the size after the boundary", 0x1'0000'1000, 0x1'0001'000E, 14, 0x1'0001'0000},
	    {"large region ending at the boundary", 0x1'0000'1000, 0x1'0001'0000, 14, std::nullopt},
	    {"large region ending just after the boundary", 0x1'0000'1000, 0x1'0001'000D, 14, std::nullopt},
	    {"region at address 0", 0, 0x10000, 14, std::nullopt},
	    {"region from 0 on to the next boundary", 0, 0x20000, 14, std::nullopt},
	    {"region whose next boundary is past the top", 0xFFFF'FFFF'FFFF'1000, UINT64_MAX, 14, std::nullopt},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(block_start_in(c.base, c.end, c.size, granularity), c.start);
	}
}
