/*
 * Checks the usage text of a trampoline: usage_percent computes the used share, and usage_line
 * prints it with two decimals, padded to two digits before the point.
 */
#include <gtest/gtest.h>

#include "SKSE/TrampolineStats.h"

using SKSE::detail::usage_line;
using SKSE::detail::usage_percent;

TEST(TrampolineStats, LineShowsNameSizeCapacityAndPaddedPercentage)
{
	struct Case
	{
		std::uint64_t size;
		std::uint64_t capacity;
		const char* line;
	};
	// 2 of 3 is rounded to 66.67, and a capacity of 0 prints 00.00 instead of dividing by zero.
	const Case cases[] = {
	    {0, 14, "Default Trampoline => 0B / 14B (00.00%)"},   {14, 14, "Default Trampoline => 14B / 14B (100.00%)"},
	    {14, 28, "Default Trampoline => 14B / 28B (50.00%)"}, {1, 3, "Default Trampoline => 1B / 3B (33.33%)"},
	    {2, 3, "Default Trampoline => 2B / 3B (66.67%)"},     {1, 1000, "Default Trampoline => 1B / 1000B (00.10%)"},
	    {0, 0, "Default Trampoline => 0B / 0B (00.00%)"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(usage_line("Default Trampoline", c.size, c.capacity), c.line);
	}
}

TEST(TrampolineStats, PercentageIsTheCarvedShare)
{
	EXPECT_DOUBLE_EQ(usage_percent(7, 14), 50.0);
	// Cut to 32 bits, both numbers would be 0 and the share would be lost.
	EXPECT_DOUBLE_EQ(usage_percent(0x1'0000'0000, 0x4'0000'0000), 25.0) << "sizes beyond 32 bits";
	EXPECT_DOUBLE_EQ(usage_percent(0, 0), 0.0) << "no block: nothing carved";
}
