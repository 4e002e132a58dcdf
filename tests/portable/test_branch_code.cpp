#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "SKSE/BranchCode.h"

using SKSE::detail::absolute_jump_t;
using SKSE::detail::branch5_t;
using SKSE::detail::branch5_target;
using SKSE::detail::decode_rel32;
using SKSE::detail::encode_absolute_jump;
using SKSE::detail::encode_branch5;
using SKSE::detail::rel32_between;

TEST(BranchCode, CallIsE8AndLittleEndianDisplacement)
{
	EXPECT_EQ(encode_branch5(0xE8, 0x12345678), (branch5_t{0xE8, 0x78, 0x56, 0x34, 0x12}));
	EXPECT_EQ(encode_branch5(0xE8, -16), (branch5_t{0xE8, 0xF0, 0xFF, 0xFF, 0xFF}));
	EXPECT_EQ(encode_branch5(0xE9, INT32_MIN), (branch5_t{0xE9, 0x00, 0x00, 0x00, 0x80}));
}

TEST(BranchCode, StubJumpsThroughTheDestinationThatFollowsIt)
{
	EXPECT_EQ(encode_absolute_jump(0x0123'4567'89AB'CDEF),
	          (absolute_jump_t{0xFF, 0x25, 0x00, 0x00, 0x00, 0x00, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
	EXPECT_EQ(encode_absolute_jump(0),
	          (absolute_jump_t{0xFF, 0x25, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(BranchCode, DisplacementMustFitInThirtyTwoSignedBits)
{
	constexpr std::uint64_t next = 0x1'4000'0005;
	struct Case
	{
		const char* what;
		std::int64_t distance;
		std::optional<std::int32_t> rel32;
	};
	const Case cases[] = {
	    {"zero", 0, 0},
	    {"farthest forward", 0x7FFF'FFFF, INT32_MAX},
	    {"farthest back", -0x8000'0000LL, INT32_MIN},
	    {"one past forward", 0x8000'0000LL, std::nullopt},
	    {"one past back", -0x8000'0001LL, std::nullopt},
	    {"far forward", 0x1'0000'0000LL, std::nullopt},
	    {"far back", -0x1'0000'0000LL, std::nullopt},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(rel32_between(next, next + static_cast<std::uint64_t>(c.distance)), c.rel32);
	}
	EXPECT_EQ(rel32_between(0x10, 0xFFFF'FFFF'FFFF'FFF0), -0x20) << "across address 0 the distance is still signed";
	EXPECT_EQ(rel32_between(0, UINT64_MAX / 2), std::nullopt);
}

TEST(BranchCode, PreviousCallTargetCountsFromTheEndOfTheCall)
{
	constexpr std::uint8_t back16[] = {0xF0, 0xFF, 0xFF, 0xFF};
	constexpr std::uint8_t forward[] = {0x78, 0x56, 0x34, 0x12};
	EXPECT_EQ(decode_rel32(back16), -16);
	EXPECT_EQ(decode_rel32(forward), 0x12345678);
	EXPECT_EQ(branch5_target(0x1'4000'1000, decode_rel32(back16)), 0x1'4000'1000u - 11);
	EXPECT_EQ(branch5_target(0x1'4000'1000, 0x12345678), 0x1'4000'1005u + 0x12345678);
	EXPECT_EQ(branch5_target(0x1'4000'1000, INT32_MIN), 0x1'4000'1005u - 0x8000'0000u);
}
