/*
 * Checks REL::Version as a value (packing, ordering, printing), the runtime derived from it, and
 * the parser that reads a version from a product version text. The parser is tested twice over:
 * once for the resulting Version, and once for the separate parts, which also keep the text as
 * written and tell whether the number read differs from it.
 */
#include <gtest/gtest.h>

#include "REL/Version.h"

using REL::Version;

TEST(Version, PacksAndUnpacks)
{
	EXPECT_EQ(Version(0, 2, 0, 0).pack(), 0x00020000u);
	EXPECT_EQ(Version(1, 6, 678, 0).pack(), 0x01062A60u);
	EXPECT_EQ(Version::unpack(0x01062A60u), Version(1, 6, 678, 0));
	// 4096 is 0x1000, whose low 12 bits are 0; 17 is 0x11, whose low 4 bits are 1. Such versions
	// do not survive a round trip through pack and unpack.
	EXPECT_EQ(Version(0, 0, 4096, 0).pack(), 0u) << "patch is masked to 12 bits";
	EXPECT_EQ(Version(0, 0, 0, 17).pack(), 1u) << "build is masked to 4 bits";
}

TEST(Version, OrdersPartByPart)
{
	EXPECT_LT(Version(1, 5, 97, 0), Version(1, 6, 0, 0));
	EXPECT_GT(Version(1, 5, 97, 0), Version(1, 5, 39, 0));
	EXPECT_EQ(Version(1, 4, 15, 0), Version(1, 4, 15, 0));
	EXPECT_FALSE(Version(1, 4, 15, 0) < Version(1, 4, 15, 0));
	EXPECT_LT(Version(1, 5, 38, 0), Version(1, 5, 39, 0));
	// The first differing part decides, so the largest minor still loses to a higher major.
	EXPECT_LT(Version(0, 65535, 0, 0), Version(1, 0, 0, 0));
}

TEST(Version, PrintsWithTheGivenSeparator)
{
	EXPECT_EQ(Version(1, 6, 640, 0).to_string("-"), "1-6-640-0");
	EXPECT_EQ(Version(1, 6, 640, 0).to_string(", "), "1, 6, 640, 0");
	EXPECT_EQ(Version(0, 2, 0, 0).to_string(), "0-2-0-0");
	EXPECT_EQ(Version(1, 4, 15, 0).to_wstring(L"-"), L"1-4-15-0");
	EXPECT_EQ(Version(65535, 0, 10, 1).to_string("."), "65535.0.10.1");
}

TEST(Version, RuntimeFollowsTheMinorPartOnly)
{
	EXPECT_EQ(REL::runtime_of({1, 4, 15, 0}), REL::Runtime::VR);
	EXPECT_EQ(REL::runtime_of({1, 6, 640, 0}), REL::Runtime::AE);
	EXPECT_EQ(REL::runtime_of({1, 5, 97, 0}), REL::Runtime::SE);
	// A minor part other than 4 or 6 falls to SE here, and the major part has no say: 9.6 counts
	// as AE.
	EXPECT_EQ(REL::runtime_of({2, 0, 0, 0}), REL::Runtime::SE);
	EXPECT_EQ(REL::runtime_of({9, 6, 0, 0}), REL::Runtime::AE);
}

TEST(ProductVersion, ParsesTheTextLikeTheGameDoes)
{
	struct Case
	{
		const wchar_t* text;
		std::optional<Version> expected;
	};
	// Each part allows leading blanks, a sign and trailing letters, but needs a digit. Values keep
	// their low 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Missing parts are 0, a fifth
	// is ignored, and a final dot starts no part. Empty text is a valid zero version, while an
	// empty part between dots fails the whole text.
	const Case cases[] = {
	    {L"1.5.97.0", Version(1, 5, 97, 0)},
	    {L"1.6.640.0", Version(1, 6, 640, 0)},
	    {L"1.5.97", Version(1, 5, 97, 0)},
	    {L"1.2.3.4.5", Version(1, 2, 3, 4)},
	    {L"1.6.70000.0", Version(1, 6, 4464, 0)},
	    {L" 1. +6.7x.0", Version(1, 6, 7, 0)},
	    {L"1.-1.0.0", Version(1, 65535, 0, 0)},
	    {L"1.5.97.", Version(1, 5, 97, 0)},
	    {L"", Version()},
	    {L"1..97.0", std::nullopt},
	    {L"1.x.97.0", std::nullopt},
	    {L"v1.5.97.0", std::nullopt},
	    {L"1.5.-.0", std::nullopt},
	};
	for (const auto& c : cases) {
		const auto got = REL::parse_product_version(c.text);
		EXPECT_EQ(got.has_value(), c.expected.has_value()) << "text " << testing::PrintToString(std::wstring(c.text));
		// Both sides are checked so that a mismatch is reported above without reading an empty
		// optional.
		if (got && c.expected) {
			EXPECT_EQ(got->to_string("."), c.expected->to_string("."))
			    << "text " << testing::PrintToString(std::wstring(c.text));
		}
	}
}

TEST(ProductVersion, EachPartAsWrittenAndAsRead)
{
	struct Case
	{
		const wchar_t* text;
		std::size_t part;
		std::wstring written;
		Version::value_type read;
		// Whether the value read differs from the number written. "+6" and "-0" are just other
		// spellings of 6 and 0, so they do not count; "-1" read as 65535 does.
		bool otherwise;
	};
	// The last row is 2^64 with a leading zero: its value wraps to 0 even in 64 bits, so the
	// difference has to be noticed while the digits are read, not by comparing results.
	const Case cases[] = {
	    {L"1.6.70000.0", 2, L"70000", 4464, true},
	    {L"1.6.65535.0", 2, L"65535", 65535, false},
	    {L"1.6.65536.0", 2, L"65536", 0, true},
	    {L"1.-1.0.0", 1, L"-1", 65535, true},
	    {L"1.-0.0.0", 1, L"-0", 0, false},
	    {L" 1. +6.7x.0", 1, L"+6", 6, false},
	    {L"1.5.97.0", 2, L"97", 97, false},
	    {L"1.6.018446744073709551616.0", 2, L"018446744073709551616", 0, true}, // wrapped, but above all the same
	};
	for (const auto& c : cases) {
		const auto parts = REL::product_version_parts(c.text);
		ASSERT_TRUE(parts) << testing::PrintToString(std::wstring(c.text));
		ASSERT_LT(c.part, parts->count);
		const auto& part = parts->parts[c.part];
		EXPECT_EQ(std::wstring{part.written}, c.written) << testing::PrintToString(std::wstring(c.text));
		EXPECT_EQ(part.read, c.read) << testing::PrintToString(std::wstring(c.text));
		EXPECT_EQ(part.read_otherwise, c.otherwise) << testing::PrintToString(std::wstring(c.text));
		EXPECT_EQ((*REL::parse_product_version(c.text))[c.part], c.read);
	}
	// The count covers the parts present in the text, although the parsed Version fills the fourth
	// with 0.
	EXPECT_EQ(REL::product_version_parts(L"1.5.97")->count, 3u);
	EXPECT_FALSE(REL::product_version_parts(L"1..97.0"));
}
