// Files that are not where the game looks, found where players put them by mistake: each is named
// with its place, what is wrong there and the move that mends it; archives are named as a possible
// cause of a file found nowhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFolder.h"
#include "base/FolderListing.h"
#include "install/Check.h"
#include "install/Checker.h"
#include "install/Report.h"

using namespace tcmwd::check;
using tcmwd::check::test::GameFolder;

namespace
{
	// Drives the installation checker against throwaway game folders and compares its findings,
	// remedies and JSON with exact expected text. make_game first installs a complete game, then
	// moves or removes files; run_check turns the folder into a report, and find picks one finding
	// out of it by subject. One table-driven test covers the known wrong places, further tests
	// cover the JSON, the limits of the search and the archive notes, and a last one exercises
	// FolderListing directly. The file names and versions below must agree with what make_game
	// installs, because the expected sentences are built from them.
	const std::string plugin = std::string{TCMWD_PLUGIN_NAME} + ".dll";
	const std::string se_library = "version-1-5-97-0.bin";
	// The VR counterpart, for 1.4.15.0. It is a .csv table and not a .bin, so the extra-extension
	// case for it starts from a different ending.
	const std::string vr_library = "version-1-4-15-0.csv";
	// Relative to the game folder and ending in a slash, so a file name can be appended by plain
	// concatenation, both for moves and for expected messages.
	const std::string in_plugins = "Data/SKSE/Plugins/";
#ifdef _WIN32
	// The system finds a folder whatever its letter case, and answers to the name asked for.
	const std::string lowercase_plugins = "SKSE/Plugins/";
#else
	// Here the report is expected to show the folders as they are spelled on disk, which is how
	// the table's "Data/Address Library/skse/plugins/" case creates them.
	const std::string lowercase_plugins = "skse/plugins/";
#endif

	// A game that would start, then its files moved: from, to (relative to the game folder; an empty
	// one removes the file).
	struct Moves
	{
		REL::Runtime runtime{REL::Runtime::SE};
		// Applied in order, so a later pair sees the folder as the earlier ones left it.
		std::vector<std::pair<std::string, std::string>> moves;
	};

	// Installs first and moves afterwards, so that a case differs from a working game only by its
	// listed moves. The same version goes to the game and to its address library; a mismatch would
	// add a finding that the case is not about.
	void make_game(const GameFolder& a_game, const Moves& a_moves)
	{
		const auto version =
		    a_moves.runtime == REL::Runtime::VR ? REL::Version{1, 4, 15, 0} : REL::Version{1, 5, 97, 0};
		a_game.install_game(a_moves.runtime, version);
		a_game.write_plugin_library(a_moves.runtime, version);
		for (const auto& [from, to] : a_moves.moves) {
			if (to.empty()) {
				// Removing a path that does not exist is no error, it only returns false, so a
				// misspelled name here passes silently. A misspelled name in a move makes rename
				// throw instead.
				std::filesystem::remove(a_game.path() / from);
				continue;
			}
			// Going through char8_t makes the path read as UTF-8 on every system; a plain
			// std::string would be read in the active code page on Windows.
			const auto target = a_game.path() / std::filesystem::path{std::u8string{to.begin(), to.end()}};
			// rename does not create folders, so the target's parents must exist first. Folders
			// that are already there, such as Data/SKSE/Plugins for a doubled extension, are left
			// as they are.
			std::filesystem::create_directories(target.parent_path());
			// A move and not a copy: the file has to be gone from its right place, or the checker
			// would have nothing missing to report.
			std::filesystem::rename(a_game.path() / from, target);
		}
	}

	// Returns the first finding whose subject matches exactly, or nullptr. "archive" and
	// "archives" are therefore different subjects. The pointer leads into a_report.findings, so
	// the report must stay alive and unchanged while it is used.
	[[nodiscard]] const ReportLine* find(const CheckReport& a_report, std::string_view a_subject)
	{
		const auto it = std::find_if(a_report.findings.begin(), a_report.findings.end(),
		                             [&](const ReportLine& f) { return f.subject == a_subject; });
		return it == a_report.findings.end() ? nullptr : &*it;
	}

	// One wrong placement and everything the report should say about it, in the text finding as
	// well as in the JSON.
	struct Case
	{
		// Added to the failure messages, since all cases run inside one test and would otherwise
		// look alike.
		const char* what;
		Moves moves;
		std::string subject;
		std::string says; // the end of the line: the file found and what is wrong
		// Compared as a whole, unlike the finding's text, of which only the end is checked.
		std::string remedy;
		std::vector<std::string> found; // the JSON's places, in order
		std::string place;              // the first one's kind
	};

	// The inner quotes are part of the message. The SE library cases put this between the "is
	// missing" part and the place where the file was found; the VR case leaves it out, and checks
	// only the part from the found file onward.
	const std::string fatal_library = "the game would end at start-up with \"failed to open address library file\"";
} // namespace

// Runs every row of the table through the same steps: build the game, move the files, check it,
// then compare the finding and the JSON entries with the row.
TEST(CheckMisplaced, EachFileFoundWhereItDoesNotWorkIsNamedWithTheMove)
{
	// Ends in "; " because the place where the plugin was found follows it. Without that tail it
	// is the complete text expected when the plugin is found nowhere, as
	// DataIsLookedIntoNeverWalked checks.
	const std::string nowhere_plugin = "not installed: the game would run without the plugin (Data/SKSE/Plugins/" +
	                                   plugin + " is not in the game folder); ";
	// Rows pair a move with its consequences. In the first, the plugin goes from Data/SKSE/Plugins
	// to SKSE/Plugins, so the subject is "plugin file", the remedy moves it back, and the JSON
	// gives the kind "game folder SKSE/Plugins". Two misplaced script extender files share one
	// finding but have an entry each in the JSON. The ".DLL" row also shows that the extra
	// extension is recognised in another letter case.
	const std::vector<Case> cases{
	    {"the plugin in the game folder's own SKSE/Plugins",
	     {REL::Runtime::SE, {{in_plugins + plugin, "SKSE/Plugins/" + plugin}}},
	     "plugin file",
	     nowhere_plugin + "SKSE/Plugins/" + plugin +
	         " is there instead, in the game folder's own SKSE/Plugins, beside SkyrimSE.exe, where the game never "
	         "looks: plugins go into Data/SKSE/Plugins",
	     "move SKSE/Plugins/" + plugin + " to Data/SKSE/Plugins",
	     {"SKSE/Plugins/" + plugin},
	     "game folder SKSE/Plugins"},
	    {"the address library in the game folder's own SKSE/Plugins",
	     {REL::Runtime::SE, {{in_plugins + se_library, "SKSE/Plugins/" + se_library}}},
	     "address library",
	     "Data/SKSE/Plugins/" + se_library + " is missing; " + fatal_library + "; SKSE/Plugins/" + se_library +
	         " is there instead, in the game folder's own SKSE/Plugins, beside SkyrimSE.exe, where the game never "
	         "looks: plugins go into Data/SKSE/Plugins",
	     "move SKSE/Plugins/" + se_library + " to Data/SKSE/Plugins",
	     {"SKSE/Plugins/" + se_library},
	     "game folder SKSE/Plugins"},
	    {"the plugin one SKSE/Plugins too deep (an archive unpacked into Plugins)",
	     {REL::Runtime::SE, {{in_plugins + plugin, in_plugins + "SKSE/Plugins/" + plugin}}},
	     "plugin file",
	     nowhere_plugin + "Data/SKSE/Plugins/SKSE/Plugins/" + plugin +
	         " is there instead, one SKSE/Plugins too deep, where the game never looks: an archive that holds "
	         "SKSE/Plugins was unpacked into Data/SKSE/Plugins instead of Data",
	     "move Data/SKSE/Plugins/SKSE/Plugins/" + plugin + " to Data/SKSE/Plugins",
	     {"Data/SKSE/Plugins/SKSE/Plugins/" + plugin},
	     "one SKSE/Plugins too deep"},
	    {"the plugin in a folder under Data named after its archive",
	     {REL::Runtime::SE, {{in_plugins + plugin, "Data/TandemCueMenderWrightlyDoven-0.2.0/SKSE/Plugins/" + plugin}}},
	     "plugin file",
	     nowhere_plugin + "Data/TandemCueMenderWrightlyDoven-0.2.0/SKSE/Plugins/" + plugin +
	         " is there instead, in Data/TandemCueMenderWrightlyDoven-0.2.0, a folder of its own under Data, where "
	         "the game never looks: an archive was unpacked into a folder named after it",
	     "move Data/TandemCueMenderWrightlyDoven-0.2.0/SKSE/Plugins/" + plugin +
	         " to Data/SKSE/Plugins (and what else Data/TandemCueMenderWrightlyDoven-0.2.0 holds into Data, keeping "
	         "its folders), or "
	         "install the archive with your mod manager",
	     {"Data/TandemCueMenderWrightlyDoven-0.2.0/SKSE/Plugins/" + plugin},
	     "folder under Data"},
	    // Archives spell the folders in lowercase too; the game finds them whatever their case.
	    {"the address library in a folder under Data, in lowercase folders",
	     {REL::Runtime::SE, {{in_plugins + se_library, "Data/Address Library/skse/plugins/" + se_library}}},
	     "address library",
	     "Data/SKSE/Plugins/" + se_library + " is missing; " + fatal_library + "; Data/Address Library/" +
	         lowercase_plugins + se_library +
	         " is there instead, in Data/Address Library, a folder of its own under Data, where the game never "
	         "looks: an archive was unpacked into a folder named after it",
	     "move Data/Address Library/" + lowercase_plugins + se_library +
	         " to Data/SKSE/Plugins (and what else Data/Address Library holds into Data, keeping its folders), or "
	         "install the archive "
	         "with your mod manager",
	     {"Data/Address Library/" + lowercase_plugins + se_library},
	     "folder under Data"},
	    {"the plugin in a folder of its own in the game folder",
	     {REL::Runtime::SE, {{in_plugins + plugin, "TandemCueMenderWrightlyDoven/SKSE/Plugins/" + plugin}}},
	     "plugin file",
	     nowhere_plugin + "TandemCueMenderWrightlyDoven/SKSE/Plugins/" + plugin +
	         " is there instead, in TandemCueMenderWrightlyDoven, a folder of its own in the game folder, where the "
	         "game never looks: an archive was unpacked into a folder named after it",
	     "move TandemCueMenderWrightlyDoven/SKSE/Plugins/" + plugin +
	         " to Data/SKSE/Plugins (and what else TandemCueMenderWrightlyDoven holds into Data, keeping its folders), "
	         "or install the "
	         "archive with your mod manager",
	     {"TandemCueMenderWrightlyDoven/SKSE/Plugins/" + plugin},
	     "folder under the game folder"},
	    {"a doubled .bin",
	     {REL::Runtime::SE, {{in_plugins + se_library, in_plugins + se_library + ".bin"}}},
	     "address library",
	     "Data/SKSE/Plugins/" + se_library + " is missing; " + fatal_library + "; Data/SKSE/Plugins/" + se_library +
	         ".bin is there instead, under a name with an extra extension, which the game does not open: Windows "
	         "hides the extensions it knows, so a file renamed in Explorer keeps the one it had",
	     "rename Data/SKSE/Plugins/" + se_library + ".bin to " + se_library +
	         " (in Explorer, View, Show, File name extensions shows whole names)",
	     {in_plugins + se_library + ".bin"},
	     "extra extension"},
	    {"a doubled .dll",
	     {REL::Runtime::SE, {{in_plugins + plugin, in_plugins + plugin + ".DLL"}}},
	     "plugin file",
	     nowhere_plugin + "Data/SKSE/Plugins/" + plugin +
	         ".DLL is there instead, under a name with an extra extension, which the game does not open: Windows "
	         "hides the extensions it knows, so a file renamed in Explorer keeps the one it had",
	     "rename Data/SKSE/Plugins/" + plugin + ".DLL to " + plugin +
	         " (in Explorer, View, Show, File name extensions shows whole names)",
	     {in_plugins + plugin + ".DLL"},
	     "extra extension"},
	    {"the VR table saved as text",
	     {REL::Runtime::VR, {{in_plugins + vr_library, in_plugins + vr_library + ".txt"}}},
	     "address library",
	     "Data/SKSE/Plugins/" + vr_library +
	         ".txt is there instead, under a name with an extra extension, which the "
	         "game does not open: Windows hides the extensions it knows, so a file renamed in Explorer keeps the one "
	         "it "
	         "had",
	     "rename Data/SKSE/Plugins/" + vr_library + ".txt to " + vr_library +
	         " (in Explorer, View, Show, File name extensions shows whole names)",
	     {in_plugins + vr_library + ".txt"},
	     "extra extension"},
	    {"the loader in Data",
	     {REL::Runtime::SE, {{"skse64_loader.exe", "Data/skse64_loader.exe"}}},
	     "script extender",
	     "skse64_1_5_97.dll is here but skse64_loader.exe is not: the script extender cannot be started, and without "
	     "it the plugin never loads; Data/skse64_loader.exe is there instead, in Data, where the script extender's "
	     "files are never started: they go beside SkyrimSE.exe",
	     "move Data/skse64_loader.exe into the game folder, beside SkyrimSE.exe",
	     {"Data/skse64_loader.exe"},
	     "Data"},
	    {"the script extender's files in Data",
	     {REL::Runtime::SE,
	      {{"skse64_loader.exe", "Data/skse64_loader.exe"}, {"skse64_1_5_97.dll", "Data/skse64_1_5_97.dll"}}},
	     "script extender",
	     "skse64_1_5_97.dll is not in the game folder, nor is skse64_loader.exe: without the script extender the "
	     "plugin never loads; Data/skse64_1_5_97.dll and Data/skse64_loader.exe are there instead, in Data, where "
	     "the script extender's files are never started: they go beside SkyrimSE.exe",
	     "move Data/skse64_1_5_97.dll and Data/skse64_loader.exe into the game folder, beside SkyrimSE.exe",
	     {"Data/skse64_1_5_97.dll", "Data/skse64_loader.exe"},
	     "Data"},
	    // What was found is moved, what was not still needs installing.
	    {"the loader in Data, the runtime library nowhere",
	     {REL::Runtime::SE, {{"skse64_loader.exe", "Data/skse64_loader.exe"}, {"skse64_1_5_97.dll", ""}}},
	     "script extender",
	     "skse64_1_5_97.dll is not in the game folder, nor is skse64_loader.exe: without the script extender the "
	     "plugin never loads; Data/skse64_loader.exe is there instead, in Data, where the script extender's files are "
	     "never started: they go beside SkyrimSE.exe",
	     "move Data/skse64_loader.exe into the game folder, beside SkyrimSE.exe; install the script extender's build "
	     "for Special Edition 1.5.97.0 in the game's folder, beside SkyrimSE.exe, and start the game with "
	     "skse64_loader.exe",
	     {"Data/skse64_loader.exe"},
	     "Data"},
	    {"the script extender's archive unpacked with its own folder",
	     {REL::Runtime::SE, {{"skse64_1_5_97.dll", "skse64_2_00_20/skse64_1_5_97.dll"}}},
	     "script extender",
	     "skse64_1_5_97.dll is not in the game folder: without the script extender the plugin never loads; "
	     "skse64_2_00_20/skse64_1_5_97.dll is there instead, in skse64_2_00_20, a folder of its own in the game "
	     "folder, where the game never looks: an archive was unpacked into a folder named after it",
	     "move skse64_2_00_20/skse64_1_5_97.dll into the game folder, beside SkyrimSE.exe (and what else "
	     "skse64_2_00_20 holds, keeping its folders)",
	     {"skse64_2_00_20/skse64_1_5_97.dll"},
	     "folder under the game folder"},
	};
	for (const auto& c : cases) {
		// Declared inside the loop so that each row gets a game folder object of its own, without
		// the files moved by the row before.
		GameFolder game;
		make_game(game, c.moves);
		const auto report = run_check({game.path(), std::nullopt, {}});
		const auto* line = find(report, c.subject);
		// Must be an ASSERT, as the lines below dereference the pointer. It also leaves the whole
		// test, so the rows after a missing finding are not run.
		ASSERT_TRUE(line) << c.what;
		EXPECT_EQ(line->severity, Severity::problem) << c.what;
		// Only the end is compared, which lets a row leave out the start of the sentence, as the
		// VR row does; the message prints both texts because ends_with alone shows neither.
		EXPECT_TRUE(line->text.ends_with(c.says)) << c.what << "\n" << line->text << "\nwanted the end\n" << c.says;
		EXPECT_EQ(line->remedy, c.remedy) << c.what;
		// A file found elsewhere is no archive's doing.
		EXPECT_FALSE(find(report, "archive")) << c.what;
		// Finding the file elsewhere does not soften the verdict: it is still missing from the
		// place where the game looks.
		EXPECT_FALSE(report.would_start()) << c.what;

		const auto json = report_json(report);
		std::vector<std::string> found;
		for (const auto& entry : json["misplaced"]) {
			found.push_back(entry["found"]);
			// Each entry must carry the row's subject, so a file of another kind reported as
			// misplaced by accident fails here.
			EXPECT_EQ(entry["what"], c.subject) << c.what;
		}
		// Order counts: with both script extender files in Data, the runtime library comes before
		// the loader.
		EXPECT_EQ(found, c.found) << c.what;
		// Guards the next line: indexing a constant JSON array past its end is undefined, so an
		// empty list has to stop the test first.
		ASSERT_FALSE(json["misplaced"].empty()) << c.what;
		EXPECT_EQ(json["misplaced"][0]["place"], c.place) << c.what;
	}
}

// Compares the whole "misplaced" array, so an additional entry or field fails too. The script
// extender is expected before the plugin although the moves list the plugin first: the order is
// the report's own, not that of the moves.
TEST(CheckMisplaced, TheJsonNamesWhereTheGameLooksForIt)
{
	GameFolder game;
	make_game(game,
	          {REL::Runtime::SE,
	           {{in_plugins + plugin, "SKSE/Plugins/" + plugin}, {"skse64_loader.exe", "Data/skse64_loader.exe"}}});
	const auto json = report_json(run_check({game.path(), std::nullopt, {}}));
	// The raw string is closed and reopened around the plugin's name, so the text is joined first
	// and parsed afterwards. That works as long as the name holds nothing JSON would need to
	// escape.
	EXPECT_EQ(json["misplaced"], nlohmann::ordered_json::parse(R"([
	    {"what": "script extender", "expected": "skse64_loader.exe", "found": "Data/skse64_loader.exe", "place": "Data"},
	    {"what": "plugin file", "expected": "Data/SKSE/Plugins/)" +
	                                                           plugin + R"(", "found": "SKSE/Plugins/)" + plugin +
	                                                           R"(", "place": "game folder SKSE/Plugins"}])"));
	// A plugin lying in the wrong folder still counts as not installed.
	EXPECT_EQ(json["installed"], false);
	// The key is expected to be there with an empty array, not left out or null.
	EXPECT_EQ(json["archives"], nlohmann::ordered_json::array());
}

// The places are a fixed set: a file deeper inside Data is not looked for, however many folders it holds.
TEST(CheckMisplaced, DataIsLookedIntoNeverWalked)
{
	GameFolder game;
	// Two folders below Data (meshes/actors) before SKSE/Plugins begins. The table's "folder under
	// Data" rows have one, and those are found.
	make_game(game, {REL::Runtime::SE, {{in_plugins + plugin, "Data/meshes/actors/SKSE/Plugins/" + plugin}}});
	const auto report = run_check({game.path(), std::nullopt, {}});
	const auto* line = find(report, "plugin file");
	ASSERT_TRUE(line);
	// Compared in full, so a trailing "is there instead" part would fail the test.
	EXPECT_EQ(line->text, "not installed: the game would run without the plugin (Data/SKSE/Plugins/" + plugin +
	                          " is not in the game folder)");
	EXPECT_TRUE(report.misplaced.empty());
}

// Four separate games: one file missing beside one archive, two missing beside several archives,
// an archive named after the missing file, and nothing missing at all.
TEST(CheckMisplaced, ArchivesAreNamedAsAPossibleCauseOfAFileFoundNowhere)
{
	{
		GameFolder game;
		make_game(game, {});
		std::filesystem::remove(game.path() / (in_plugins + plugin));
		// Two bytes are no readable archive, so the note can rest only on the file's name. That is
		// why its wording is "may hold".
		game.write(in_plugins + "TandemCueMenderWrightlyDoven-0.2.0.zip", std::string_view{"PK"});
		const auto report = run_check({game.path(), std::nullopt, {}});
		const auto* line = find(report, "archive");
		ASSERT_TRUE(line);
		// Formats a report that holds just this one finding, to check the complete line with its
		// severity, subject and remedy, apart from the other findings.
		EXPECT_EQ(format_text({.findings = {*line}}),
		          "[note] archive: Data/SKSE/Plugins/TandemCueMenderWrightlyDoven-0.2.0.zip is an archive, which the "
		          "game does not open: it may hold the plugin file, which is missing. To fix: install it with your "
		          "mod manager, or unpack it where its folders belong (an SKSE folder into Data, the script "
		          "extender's own files beside SkyrimSE.exe)\n");
		// A note: the missing file is the problem, and the verdict counts only it.
		EXPECT_NE(format_text(report).find("[problem] plugin: would not start: it is not installed; everything else "
		                                   "is in place"),
		          std::string::npos);
	}
	{
		GameFolder game;
		make_game(game, {});
		std::filesystem::remove(game.path() / (in_plugins + plugin));
		std::filesystem::remove(game.path() / (in_plugins + se_library));
		// Covers the three folders that are searched (Plugins, Data and the game folder), several
		// archive extensions, and one in capitals. The last two are written in the opposite order
		// to the one expected below, so the order must come from the checker.
		for (const auto* archive : {"Data/SKSE/Plugins/Address Library-32444-11.7z", "Data/Tandem.ZIP",
		                            "Data/skse64_2_00_20.rar", "skse64_2_00_20.7z", "Downloaded.zip"}) {
			game.write(archive, std::string_view{"archive"});
		}
		std::filesystem::create_directories(game.path() / "Data/unpacked.zip"); // a folder, not an archive
		const auto report = run_check({game.path(), std::nullopt, {}});
		// The subject turns plural with more than one archive; find would not match "archive"
		// here.
		const auto* line = find(report, "archives");
		ASSERT_TRUE(line);
		// Five archives: the first three are named and the rest counted, 5 - 3 = 2. The folder
		// unpacked.zip would make it "3 more" if it were taken for an archive.
		EXPECT_EQ(line->text, "Data/SKSE/Plugins/Address Library-32444-11.7z, Data/Tandem.ZIP, "
		                      "Data/skse64_2_00_20.rar and 2 more are archives, which the game does not open: one may "
		                      "hold the address library and the plugin file, which are missing");
		// The JSON lists all five without shortening: Plugins first, then Data, then the game
		// folder. Within a folder capitals sort before small letters, so Tandem.ZIP precedes
		// skse64_2_00_20.rar. The outer parentheses keep the macro from splitting the braced list
		// at its commas.
		EXPECT_EQ(report_json(report)["archives"],
		          (nlohmann::ordered_json{"Data/SKSE/Plugins/Address Library-32444-11.7z", "Data/Tandem.ZIP",
		                                  "Data/skse64_2_00_20.rar", "Downloaded.zip", "skse64_2_00_20.7z"}));
	}
	{
		// Named as the file it holds: unpacked, not renamed.
		GameFolder game;
		make_game(game, {});
		std::filesystem::remove(game.path() / (in_plugins + se_library));
		game.write(in_plugins + se_library + ".zip", std::string_view{"PK"});
		const auto report = run_check({game.path(), std::nullopt, {}});
		// A doubled .bin or an added .txt counts as an extra extension with a rename as its
		// remedy; .zip must not, because renaming an archive does not unpack it.
		EXPECT_TRUE(report.misplaced.empty());
		const auto* line = find(report, "archive");
		ASSERT_TRUE(line);
		EXPECT_EQ(line->text, "Data/SKSE/Plugins/" + se_library +
		                          ".zip is an archive, which the game does not open: it may hold the address library, "
		                          "which is missing");
	}
	{
		// Nothing missing: an archive is none of the checker's business.
		GameFolder game;
		make_game(game, {});
		game.write("Data/Some Mod.zip", std::string_view{"PK"});
		const auto report = run_check({game.path(), std::nullopt, {}});
		EXPECT_FALSE(find(report, "archive"));
		// The list itself stays empty, not just the finding, although a .zip lies in Data.
		EXPECT_TRUE(report.archives.empty());
		// Also confirms what the other tests build on: a game from make_game without moves is one
		// that would start.
		EXPECT_TRUE(report.would_start());
	}
}

// Ten files against a limit of four: the listing must stop early and say so, yet not claim that a
// file it did not read is absent.
TEST(FolderListing, ReadsAtMostItsLimitAndStillFindsAnExactName)
{
	GameFolder folder;
	constexpr int entries = 10;
	for (int i = 0; i < entries; ++i) {
		folder.write("file" + std::to_string(i) + ".esp", std::string_view{"x"});
	}
	const FolderListing listing{folder.path(), 4};
	EXPECT_EQ(listing.entries().size(), 4u);
	EXPECT_TRUE(listing.cut_short());
	// Which four entries are read depends on the order the file system gives them, so the test
	// checks that they are sorted and does not expect particular names.
	EXPECT_TRUE(std::is_sorted(listing.entries().begin(), listing.entries().end(),
	                           [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; }));
	// All ten names must be found though only four were read, so an exact name cannot be looked up
	// in the entries alone.
	for (int i = 0; i < entries; ++i) {
		const auto name = "file" + std::to_string(i) + ".esp";
		EXPECT_TRUE(listing.find(name)) << name;
	}
	// Another letter case is found only among the entries read (on Windows the system finds it anyway).
	const auto& first = listing.entries().front();
	// Built from an entry known to have been read, since a fixed name might be among the six that
	// were not.
	std::string upper = first.name;
	// Changes only a to z, by subtracting 32: "file0.esp" becomes "FILE0.ESP", the digit and the
	// dot staying as they are.
	std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
	// The result carries the name as it is on disk, not as it was asked for; the report needs this
	// to show a file's real spelling.
	EXPECT_EQ(listing.find(upper)->name, first.name);

	// Without an explicit limit ten entries fit, so nothing is cut short.
	const FolderListing whole{folder.path()};
	EXPECT_EQ(whole.entries().size(), static_cast<std::size_t>(entries));
	EXPECT_FALSE(whole.cut_short());
	// With no folder at all a lookup finds nothing and does not fail, so callers need not test for
	// a folder first.
	EXPECT_FALSE(FolderListing{std::nullopt}.find("file1.esp"));
}
