// A file is taken for a log by its first line, whatever its name: in UTF-8 with or without a byte
// order mark, or in UTF-16 with one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/LogSniff.h"

using tcmwd::check::starts_as_log;

namespace
{
	const std::string first_line = "[2026-12-31 07:25:20.274] [info] [264] TandemCueMenderWrightlyDoven v0-2-0-0";

	// Holds for ASCII text, where a UTF-16 unit is the character's byte with a zero byte beside
	// it: '[' becomes 5B 00 in little endian and 00 5B in big endian.
	[[nodiscard]] std::string utf16(std::string_view a_text, bool a_bigEndian)
	{
		std::string out = a_bigEndian ? "\xFE\xFF" : "\xFF\xFE";
		for (const char c : a_text) {
			// The braces build a string of these two characters; with parentheses the first would
			// be taken as a count and the second as the character to repeat.
			out += a_bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
		}
		return out;
	}
} // namespace

TEST(CheckLogSniff, AFileIsALogByItsFirstLine)
{
	struct Case
	{
		const char* name;
		std::string start;
		bool log;
	};
	// The executable's start is given with its length of 8, since a plain literal would end at its
	// first zero byte. substr(2) takes the two-byte mark off the UTF-16 text, which then no longer
	// counts as a log.
	const std::vector<Case> cases{
	    {"as the plugin writes it", first_line + "\r\nmore", true},
	    {"its one line, not ended", first_line, true},
	    {"an empty message", "[2026-12-31 07:25:20.274] [info] [264]\n", true},
	    {"with a UTF-8 byte order mark", "\xEF\xBB\xBF" + first_line + "\r\n", true},
	    {"UTF-16 LE", utf16(first_line + "\r\n[2026", false), true},
	    {"UTF-16 BE", utf16(first_line + "\r\n", true), true},
	    {"a first line longer than what is read", first_line + std::string(8192, 'x'), true},
	    {"UTF-16 without its byte order mark", utf16(first_line, false).substr(2), false},
	    {"the log's form on the second line only", "notes\n" + first_line, false},
	    {"a time that is not one", "[yesterday at noon 12:00] [info] [264] x\n", false},
	    {"no thread", "[2026-12-31 07:25:20.274] [info] x\n", false},
	    {"empty", "", false},
	    {"a page", "<!DOCTYPE html>\n", false},
	    {"an executable", std::string{"MZ\x90\0\x03\0\0\0", 8}, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(starts_as_log(c.start), c.log) << c.name;
	}
}
