// Names from disk in the check's lines, through the real program: a line feed inside a folder's or
// a file's name is shown where the name is put into its line, so that no name can print a line of
// its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "RunChecker.h"

using tcmwd::check::test::GameFolder;
using tcmwd::check::test::utf8;

namespace
{
	const REL::Version game_version{1, 5, 97, 0};
	const std::string dll_name = std::string{TCMWD_PLUGIN_NAME} + ".dll";
	constexpr std::string_view line_feed_picture = "\xE2\x90\x8A"; // U+240A

	struct Case
	{
		std::string name;
		std::string place;  // a folder under the game folder, or an archive's name in it
		bool archive;       // the place is an archive beside the executable
		std::string shown;  // how the report shows the name
		std::string forged; // a line the name would print if it were put into a line raw
	};

	const std::vector<Case> cases{
	    {"a_folder_named_with_report_lines", "Data/Fix\n[ok] plugin: would start: every patch would be written", false,
	     "Data/Fix" + std::string{line_feed_picture} + "[ok] plugin: would start: every patch would be written",
	     "\n[ok] plugin: would start: every patch would be written"},
	    {"an_archive_named_with_report_lines", "pack\n[ok] address library: fine\n.zip", true,
	     "pack" + std::string{line_feed_picture} + "[ok] address library: fine" + std::string{line_feed_picture} +
	         ".zip",
	     "\n[ok] address library: fine"},
	};

	class NameFromDisk : public testing::TestWithParam<Case>
	{};
} // namespace

TEST_P(NameFromDisk, CannotPrintALineOfItsOwn)
{
	const auto& c = GetParam();
	GameFolder game;
	game.install_game(REL::Runtime::SE, game_version);
	game.write_plugin_library(REL::Runtime::SE, game_version);
	std::filesystem::remove(game.path() / "Data/SKSE/Plugins" / dll_name);
	if (c.archive) {
		game.write(c.place, std::string_view{"PK"});
	} else {
		game.write(c.place + "/SKSE/Plugins/" + dll_name, tcmwd::check::test::write_plugin_dll());
	}
	const auto run = tcmwd::check::test::run_checker({utf8(game.path())});
	EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
	EXPECT_EQ(run.output.find(c.forged), std::string::npos) << run.output;
	EXPECT_EQ(run.code, 1u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(AsModsNameThem, NameFromDisk, testing::ValuesIn(cases),
                         [](const auto& a_info) { return a_info.param.name; });
