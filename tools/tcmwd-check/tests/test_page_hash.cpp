// The page's policy names its script and style by base64(SHA-256) of their bytes: a wrong digest at
// any length would leave the page without its own script or style.

#include <gtest/gtest.h>

#include <string>

#include "log/Sha256.h"

using namespace tcmwd::check;

namespace
{
	std::string hex(std::span<const std::uint8_t> a_bytes)
	{
		std::string out;
		for (const auto byte : a_bytes) {
			out += "0123456789abcdef"[byte >> 4];
			out += "0123456789abcdef"[byte & 0xF];
		}
		return out;
	}

	std::string base64_of(std::string_view a_text)
	{
		return base64({reinterpret_cast<const std::uint8_t*>(a_text.data()), a_text.size()});
	}
} // namespace

TEST(PageHash, Sha256OfTheStandardsExamples)
{
	EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
	          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
	EXPECT_EQ(hex(sha256(std::string(1000000, 'a'))),
	          "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Lengths around the block's end, where the padding takes one block or two.
TEST(PageHash, Sha256AroundTheBlocksEnd)
{
	const std::vector<std::pair<std::size_t, std::string_view>> cases{
	    {55, "n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg="},  {56, "s1Q5pKxvCUi21vnjxq8PX1kM4g8b3nCQ73lwaG7Gc4o="},
	    {63, "fT50oF19sVvOStnsBljqmOPwbu7PFrTG//LaRX3cLzQ="},  {64, "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs="},
	    {119, "MeulHDE6XAgiat8Y1KNZz9/Y0ugWsT9K+VL36mWE3Ps="}, {120, "Lz0zVDLHC1gK8Ojhs2dKfAINaDql9zqq7f3FWvkEwhw="},
	};
	for (const auto& [length, expected] : cases) {
		EXPECT_EQ(base64(sha256(std::string(length, 'a'))), expected) << length;
	}
}

TEST(PageHash, Base64OfTheStandardsExamples)
{
	const std::vector<std::pair<std::string_view, std::string_view>> cases{
	    {"", ""},
	    {"f", "Zg=="},
	    {"fo", "Zm8="},
	    {"foo", "Zm9v"},
	    {"foob", "Zm9vYg=="},
	    {"fooba", "Zm9vYmE="},
	    {"foobar", "Zm9vYmFy"},
	    {"\xFF\xFE\xFD", "//79"},
	};
	for (const auto& [text, expected] : cases) {
		EXPECT_EQ(base64_of(text), expected) << text;
	}
}
