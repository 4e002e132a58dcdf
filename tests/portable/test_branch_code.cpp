#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "SKSE/BranchCode.h"
#include "tcmwd/LittleEndian.h"

using SKSE::detail::AbsoluteJumpCode;
using SKSE::detail::Branch;
using SKSE::detail::branch5_target;
using SKSE::detail::Branch5Code;
using SKSE::detail::BranchKind;
using SKSE::detail::encode_absolute_jump;
using SKSE::detail::encode_branch5;
using SKSE::detail::rel32_between;

TEST(BranchCode, CallIsE8AndLittleEndianDisplacement)
{
	EXPECT_EQ(encode_branch5(0xE8, 0x12345678), (Branch5Code{0xE8, 0x78, 0x56, 0x34, 0x12}));
	EXPECT_EQ(encode_branch5(0xE8, -16), (Branch5Code{0xE8, 0xF0, 0xFF, 0xFF, 0xFF}));
	EXPECT_EQ(encode_branch5(0xE9, INT32_MIN), (Branch5Code{0xE9, 0x00, 0x00, 0x00, 0x80}));
}

TEST(BranchCode, StubJumpsThroughTheDestinationThatFollowsIt)
{
	EXPECT_EQ(encode_absolute_jump(0x0123'4567'89AB'CDEF),
	          (AbsoluteJumpCode{0xFF, 0x25, 0x00, 0x00, 0x00, 0x00, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
	EXPECT_EQ(encode_absolute_jump(0),
	          (AbsoluteJumpCode{0xFF, 0x25, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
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
	EXPECT_EQ(tcmwd::load_le<std::int32_t>(back16), -16);
	EXPECT_EQ(tcmwd::load_le<std::int32_t>(forward), 0x12345678);
	EXPECT_EQ(branch5_target(0x1'4000'1000, tcmwd::load_le<std::int32_t>(back16)), 0x1'4000'1000u - 11);
	EXPECT_EQ(branch5_target(0x1'4000'1000, 0x12345678), 0x1'4000'1005u + 0x12345678);
	EXPECT_EQ(branch5_target(0x1'4000'1000, INT32_MIN), 0x1'4000'1005u - 0x8000'0000u);
}

// What the decoders make of the bytes found at a place: every form, each cut one byte short, and
// bytes that resemble a form without being one.
TEST(BranchCode, DecodersTellEachFormAndWhereItLeads)
{
	constexpr std::uint64_t at = 0x1'4000'1000;
	constexpr auto stub = encode_absolute_jump(0x0123'4567'89AB'CDEF);
	struct Case
	{
		const char* what;
		std::vector<std::uint8_t> code;
		std::optional<Branch> direct;
		std::optional<std::uint64_t> slot;
		std::size_t longJump;
	};
	const Case cases[] = {
	    {"call forward", {0xE8, 0x78, 0x56, 0x34, 0x12}, Branch{BranchKind::Call, at + 5 + 0x12345678}, {}, 0},
	    {"jump back", {0xE9, 0xF0, 0xFF, 0xFF, 0xFF}, Branch{BranchKind::Jump, at + 5 - 16}, {}, 0},
	    {"call with more bytes behind", {0xE8, 0, 0, 0, 0, 0xCC, 0xCC}, Branch{BranchKind::Call, at + 5}, {}, 0},
	    {"call cut short", {0xE8, 0x78, 0x56, 0x34}, {}, {}, 0},
	    {"other opcode", {0xEB, 0x78, 0x56, 0x34, 0x12}, {}, {}, 0},
	    {"indirect jump", {0xFF, 0x25, 0x08, 0x00, 0x00, 0x00}, {}, at + 6 + 8, 6},
	    {"indirect jump, slot behind", {0xFF, 0x25, 0xF0, 0xFF, 0xFF, 0xFF}, {}, at + 6 - 16, 6},
	    {"indirect jump cut short", {0xFF, 0x25, 0x08, 0x00, 0x00}, {}, {}, 6},
	    {"FF of another instruction", {0xFF, 0x15, 0x08, 0x00, 0x00, 0x00}, {}, {}, 0},
	    {"move and jump rax",
	     {0x48, 0xB8, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0xFF, 0xE0},
	     Branch{BranchKind::Jump, 0x0123'4567'89AB'CDEF},
	     {},
	     12},
	    {"move and jump rax cut short", {0x48, 0xB8, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0xFF}, {}, {}, 12},
	    {"move rax, then no jump",
	     {0x48, 0xB8, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0xFF, 0xD0},
	     {},
	     {},
	     12},
	    {"the trampoline's stub", {stub.begin(), stub.end()}, {}, at + 6, 6},
	    {"one byte", {0xFF}, {}, {}, 0},
	    {"nothing", {}, {}, {}, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const std::span<const std::uint8_t> code{c.code};
		EXPECT_EQ(SKSE::detail::decode_direct_branch(at, code), c.direct);
		EXPECT_EQ(SKSE::detail::indirect_jump_slot(at, code), c.slot);
		EXPECT_EQ(SKSE::detail::long_jump_size(code), c.longJump);
	}
}

TEST(BranchCode, EncodedFormsDecodeToWhatWasEncoded)
{
	constexpr std::uint64_t site = 0x1'4000'1000;
	for (const std::int32_t rel32 : {0, -16, 0x12345678, INT32_MIN, INT32_MAX}) {
		SCOPED_TRACE(rel32);
		const auto call = encode_branch5(SKSE::detail::call_opcode, rel32);
		EXPECT_EQ(SKSE::detail::decode_branch5(site, call), (Branch{BranchKind::Call, branch5_target(site, rel32)}));
		const auto jump = encode_branch5(SKSE::detail::jump_opcode, rel32);
		EXPECT_EQ(SKSE::detail::decode_branch5(site, jump), (Branch{BranchKind::Jump, branch5_target(site, rel32)}));
	}
	const auto stub = encode_absolute_jump(0x7FFE'1234'5678);
	const auto slot = SKSE::detail::indirect_jump_slot(site, stub);
	ASSERT_EQ(slot, site + SKSE::detail::absolute_jump_destination_offset) << "the destination follows the jump";
	EXPECT_EQ(tcmwd::load_le<std::uint64_t>(stub.data() + (*slot - site)), 0x7FFE'1234'5678u);
}
