// docs/log-guide.md shows the checker's table of line kinds, one table per group, between markers:
// the table is the one home of what each line means, and this test keeps the guide the same as it.
// On a difference it writes the guide as it should be beside the test program.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "log/LineKinds.h"

using namespace tcmwd::check;

namespace
{
	constexpr std::string_view begin_marker = "<!-- line kinds: ";
	constexpr std::string_view end_marker = "<!-- end of line kinds -->";

	// Placeholders read as code, so that Markdown does not take them for tags.
	std::string cell(std::string_view a_text)
	{
		std::string out;
		for (std::size_t at = 0; at < a_text.size();) {
			const auto open = a_text.find('<', at);
			const auto close = open == std::string_view::npos ? open : a_text.find('>', open);
			if (close == std::string_view::npos) {
				out.append(a_text.substr(at));
				break;
			}
			out.append(a_text.substr(at, open - at));
			out += "`" + std::string{a_text.substr(open, close - open + 1)} + "`";
			at = close + 1;
		}
		return out;
	}

	std::string table_of(LineGroup a_group)
	{
		std::string out = "| line | level | meaning | what to do |\n|---|---|---|---|\n";
		for (const auto& info : line_kinds()) {
			if (info.group == a_group) {
				out += "| `" + std::string{info.pattern} + "` | " + std::string{info.level} + " | " +
				       cell(info.meaning) + " | " + cell(info.remedy) + " |\n";
			}
		}
		return out;
	}

	std::string read(const std::string& a_path)
	{
		std::ifstream file{a_path, std::ios::binary};
		std::ostringstream text;
		text << file.rdbuf();
		return text.str();
	}
} // namespace

TEST(LogGuide, ShowsTheTableOfLineKinds)
{
	const std::string path = TCMWD_SOURCE_DIR "/docs/log-guide.md";
	const auto guide = read(path);
	ASSERT_FALSE(guide.empty()) << path;

	// Every region replaced by what the table says.
	std::string expected;
	std::size_t at = 0;
	std::vector<std::string> groups;
	while (true) {
		const auto begin = guide.find(begin_marker, at);
		if (begin == std::string::npos) {
			expected += guide.substr(at);
			break;
		}
		const auto name_end = guide.find(" -->\n", begin);
		ASSERT_NE(name_end, std::string::npos);
		const auto name = guide.substr(begin + begin_marker.size(), name_end - begin - begin_marker.size());
		const auto end = guide.find(end_marker, name_end);
		ASSERT_NE(end, std::string::npos) << "no end marker after " << name;
		std::optional<LineGroup> group;
		for (const auto candidate : {LineGroup::start_up, LineGroup::installation, LineGroup::fixup,
		                             LineGroup::activation, LineGroup::annotations}) {
			if (group_name(candidate) == name) {
				group = candidate;
			}
		}
		ASSERT_TRUE(group) << "the guide names a group the table lacks: " << name;
		groups.push_back(name);
		expected += guide.substr(at, name_end + 5 - at) + table_of(*group);
		at = end;
	}
	EXPECT_EQ(groups.size(), 5u) << "each group of line kinds has its table in the guide";
	if (expected != guide) {
		std::ofstream{"log-guide.md", std::ios::binary} << expected;
	}
	EXPECT_EQ(guide, expected) << "docs/log-guide.md differs from the checker's table of line kinds; the guide as it "
	                              "should be is in the test's working folder (log-guide.md)";
}
