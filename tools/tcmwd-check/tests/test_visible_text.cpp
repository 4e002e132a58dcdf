// What the checker prints comes from the disk and from logs written by the game: no control
// character of it may reach a terminal, where ESC and OSC sequences move the cursor, recolour the
// text or set the window's title.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/JsonText.h"
#include "base/Utf8.h"
#include "install/Check.h"
#include "install/Report.h"

using namespace tcmwd::check;

TEST(VisibleText, ShowsEachControlCharacter)
{
	struct Case
	{
		std::string text;
		std::string shown;
	};
	const std::vector<Case> cases{
	    {"plain Ärger Ωμέγα", "plain Ärger Ωμέγα"},
	    {"tab\tand\nline feed", "tab\tand\nline feed"},
	    {std::string{"nul\0here", 8}, "nul\u2400here"},
	    {"\x1b[31mred\x1b[0m", "\u241b[31mred\u241b[0m"},
	    {"\x1b]0;title\x07", "\u241b]0;title\u2407"},
	    {"\x1b]8;;http://x\x1b\\link", "\u241b]8;;http://x\u241b\\link"},
	    {"back\rspace\b", "back\u240dspace\u2408"},
	    {"a CR LF\r\n", "a CR LF\u240d\n"},
	    {"unit\x1f", "unit\u241f"},
	    {"del\x7f", "del\u2421"},
	    {"csi \xc2\x9b"
	     "31m, nel \xc2\x85",
	     "csi \xef\xbf\xbd"
	     "31m, nel \xef\xbf\xbd"},
	    {"no-break\xc2\xa0space", "no-break\xc2\xa0space"},
	    {"bad \xff byte, cut \xe2\x82", "bad \xef\xbf\xbd byte, cut \xef\xbf\xbd\xef\xbf\xbd"},
	    // What reorders or hides text is shown by its code point; what merely looks unusual is kept.
	    {"\u202elliK_guH\u202c", "<U+202E>lliK_guH<U+202C>"},
	    {"Hug_\u200bKill", "Hug_<U+200B>Kill"},
	    {"\u2066a\u2069 \u200e\u200f \u061c", "<U+2066>a<U+2069> <U+200E><U+200F> <U+061C>"},
	    {"\ufeffbom \u2060 \u00ad \u2028 \u2029", "<U+FEFF>bom <U+2060> <U+00AD> <U+2028> <U+2029>"},
	    {"tag \U000E0041 selector \ufe0f", "tag <U+E0041> selector <U+FE0F>"},
	    {"kept \u2027\u2030\u202f\u2070 \U0001F600 \u05d0", "kept \u2027\u2030\u202f\u2070 \U0001F600 \u05d0"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(visible_text(c.text), c.shown) << c.text;
	}
}

// A field from outside put into a line cannot end that line: only the line's own ends are line ends.
TEST(VisibleText, AFieldShowsItsLineFeeds)
{
	EXPECT_EQ(visible_field("Fix\n[ok] plugin: would start"), "Fix\u240a[ok] plugin: would start");
	EXPECT_EQ(visible_field("a\u2028b\tc\r"), "a<U+2028>b\tc\u240d");
	EXPECT_EQ(visible_text(visible_field("x\ny\u202e")), visible_field("x\ny\u202e"));
}

TEST(VisibleText, TheStartOfATextCountsCharacters)
{
	const auto start = visible_start("\x1b\xc3\xa9x\nyz", 4);
	EXPECT_EQ(start.text, "\u241b\xc3\xa9x\u240a");
	EXPECT_FALSE(start.whole);
	const auto whole = visible_start("ab", 2);
	EXPECT_EQ(whole.text, "ab");
	EXPECT_TRUE(whole.whole);
	EXPECT_TRUE(visible_start("", 0).whole);
}

// The check prints names from the disk: a folder's, a file's.
TEST(VisibleText, TheChecksWordsAndJsonHoldNoControlCharacter)
{
	CheckReport report;
	report.findings.push_back({"game folder", Severity::problem, "Skyrim\x1b]0;owned\x07\x1b[2J is not a game",
	                           "name \x9b\xc2\x9b it", false});
	const auto text = format_text(report);
	EXPECT_EQ(text, "[problem] game folder: Skyrim\u241b]0;owned\u2407\u241b[2J is not a game. To fix: name "
	                "\xef\xbf\xbd\xef\xbf\xbd it\n");

	const auto json = dump_json(nlohmann::ordered_json{{"name", "a\x1b"
	                                                            "b\x7f"
	                                                            "c\xc2\x85"
	                                                            "d\xc2\xa0"}});
	EXPECT_EQ(json, "{\n  \"name\": \"a\\u001bb\\u007fc\\u0085d\xc2\xa0\"\n}\n");
	EXPECT_EQ(nlohmann::json::parse(json)["name"], "a\x1b"
	                                               "b\x7f"
	                                               "c\xc2\x85"
	                                               "d\xc2\xa0");

	// Characters that reorder or hide text are escaped too, the value unchanged.
	const std::string hidden = "\u202eKill\u202c \u200b \U000E0041 \u2028 \u00e9";
	const auto escaped = dump_json(nlohmann::ordered_json{{"name", hidden}});
	EXPECT_EQ(escaped, "{\n  \"name\": \"\\u202eKill\\u202c \\u200b \\udb40\\udc41 \\u2028 \u00e9\"\n}\n");
	EXPECT_EQ(nlohmann::json::parse(escaped)["name"], hidden);
}
