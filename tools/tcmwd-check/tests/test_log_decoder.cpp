#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/LogDecoder.h"

using namespace tcmwd::check;

namespace
{
	// a_text (UTF-8, no surrogates) as UTF-16 units.
	std::u16string units_of(std::u32string_view a_text)
	{
		std::u16string out;
		for (const char32_t code : a_text) {
			if (code >= 0x10000) {
				out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
				out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
			} else {
				out.push_back(static_cast<char16_t>(code));
			}
		}
		return out;
	}

	std::string bytes_of(std::u16string_view a_units, bool a_big)
	{
		std::string out;
		for (const char16_t unit : a_units) {
			const auto high = static_cast<char>(unit >> 8);
			const auto low = static_cast<char>(unit & 0xFF);
			out += a_big ? std::string{high, low} : std::string{low, high};
		}
		return out;
	}

	// What the decoder gives for a_bytes fed in pieces of a_piece bytes (0: at once).
	std::string decoded(std::string_view a_bytes, std::size_t a_piece, LogEncoding* a_encoding = nullptr)
	{
		LogDecoder decoder;
		std::string out;
		const auto step = a_piece == 0 ? std::max<std::size_t>(a_bytes.size(), 1) : a_piece;
		for (std::size_t at = 0; at < a_bytes.size(); at += step) {
			out += decoder.feed(a_bytes.substr(at, step));
		}
		out += decoder.finish();
		if (a_encoding) {
			*a_encoding = decoder.encoding();
		}
		return out;
	}
} // namespace

// The same text in each form a log comes back in, fed at once and in every piece size that cuts a
// byte order mark, a code unit or a surrogate pair: the same UTF-8 each time.
TEST(LogDecoder, EachFormInAnyPieces)
{
	const std::u32string text = U"[2027-01-05 03:00:00.000] [info] [7] Hug_\u00E9\u20AC\U0001F600 done\r\n";
	const std::string utf8 = "[2027-01-05 03:00:00.000] [info] [7] Hug_\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 done\r\n";
	struct Case
	{
		const char* name;
		std::string bytes;
		LogEncoding encoding;
	};
	const std::vector<Case> cases{
	    {"UTF-8", utf8, LogEncoding::utf8},
	    {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, LogEncoding::utf8_bom},
	    {"UTF-16 LE", "\xFF\xFE" + bytes_of(units_of(text), false), LogEncoding::utf16le},
	    {"UTF-16 BE", "\xFE\xFF" + bytes_of(units_of(text), true), LogEncoding::utf16be},
	};
	for (const auto& c : cases) {
		for (const std::size_t piece : {0, 1, 2, 3, 5, 7}) {
			LogEncoding encoding{};
			EXPECT_EQ(decoded(c.bytes, piece, &encoding), utf8) << c.name << ", pieces of " << piece;
			EXPECT_EQ(encoding, c.encoding) << c.name;
		}
	}
}

// What is not well formed: each fault costs one U+FFFD and the text around it stays.
TEST(LogDecoder, FaultsAsReplacementCharacters)
{
	constexpr std::string_view fffd = "\xEF\xBF\xBD";
	struct Case
	{
		const char* name;
		std::u16string units;
		std::string tail; // bytes after the units
		std::string expected;
	};
	const std::vector<Case> cases{
	    {"a lone high surrogate",
	     u"a\xD83D"
	     u"b",
	     "", "a" + std::string{fffd} + "b"},
	    {"a lone low surrogate",
	     u"a\xDE00"
	     u"b",
	     "", "a" + std::string{fffd} + "b"},
	    {"two high surrogates, then a pair", u"\xD83D\xD83D\xDE00", "", std::string{fffd} + "\xF0\x9F\x98\x80"},
	    {"a high surrogate at the end", u"a\xD83D", "", "a" + std::string{fffd}},
	    {"an odd byte at the end", u"ab", "c", "ab" + std::string{fffd}},
	    {"a high surrogate, then an odd byte", u"a\xD83D", "c", "a" + std::string{fffd} + std::string{fffd}},
	    {"NUL and a line feed are text", std::u16string{u"a\0\nb", 4}, "", std::string{"a\0\nb", 4}},
	};
	for (const auto& c : cases) {
		for (const bool big : {false, true}) {
			const auto bytes = std::string{big ? "\xFE\xFF" : "\xFF\xFE"} + bytes_of(c.units, big) + c.tail;
			for (const std::size_t piece : {0, 1, 3}) {
				EXPECT_EQ(decoded(bytes, piece), c.expected)
				    << c.name << (big ? ", BE" : ", LE") << ", pieces of " << piece;
			}
		}
	}
}

// Text too short to tell, or only like the start of a mark, is UTF-8 as it is.
TEST(LogDecoder, ShortAndMarkLikeStarts)
{
	for (const std::string bytes : {"", "a", "\xEF", "\xEF\xBB", "\xFF", "\xFE",
	                                "\xEF\xBB"
	                                "x",
	                                "\xFF\xFF"
	                                "ab"}) {
		for (const std::size_t piece : {0, 1}) {
			LogEncoding encoding{};
			EXPECT_EQ(decoded(bytes, piece, &encoding), bytes) << testing::PrintToString(bytes);
			EXPECT_EQ(encoding, LogEncoding::utf8);
		}
	}
	EXPECT_EQ(decoded("\xEF\xBB\xBF", 1), "");
	EXPECT_EQ(decoded("\xFF\xFE", 1), "");
}
