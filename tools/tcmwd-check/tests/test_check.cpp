/*
 * Builds game folders on disk with GameFolder, runs the checker on them and compares the findings
 * in the report, mostly as whole strings, so a change of wording in the checker has to be made
 * here too. CheckRealFiles copies or cuts real address library files, which the
 * TCMWD_REQUIRE_ADDRLIB macro looks up by name; CheckFolder writes its executables and libraries
 * itself. A typical test writes the files, calls check() once and then reads the report through
 * lines_about() and find(). Later writes to the same path replace earlier ones, so a test can
 * install a complete game first and then swap in the one file it is about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "GameFolder.h"
#include "Hooks/PluginIds.h"
#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabaseMessages.h"
#include "TestData.h"
#include "base/Files.h"
#include "base/Program.h"
#include "install/Check.h"
#include "install/Checker.h"
#include "install/Report.h"

using namespace tcmwd::check;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::PeOptions;

namespace
{
	// The first test spells the plugin's file name out in its expected text, so a change of the
	// macro has to be made there as well.
	constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;
	const REL::Version se_version{1, 5, 97, 0};
	const REL::Version ae_version{1, 6, 1170, 0};
	const REL::Version vr_version{1, 4, 15, 0};

	// The text goes into the executable unparsed, so a test can also pass one that is no version,
	// such as "1.x.97.0".
	PeOptions exe_version(std::string a_text)
	{
		PeOptions options;
		options.product_version = std::move(a_text);
		return options;
	}

	// No executable is named here, so the checker chooses one itself. Tests that want a certain
	// file call run_check() directly with its name.
	[[nodiscard]] CheckReport check(const GameFolder& a_folder)
	{
		return run_check({a_folder.path(), std::nullopt, {}});
	}

	// The lines of the report about one subject.
	[[nodiscard]] std::vector<std::string> lines_about(const CheckReport& a_report, std::string_view a_subject)
	{
		// The lines keep the report's order, so front() and back() on the result mean the first
		// and last finding about the subject. Comparing with a whole vector also proves that no
		// further line about the subject exists.
		std::vector<std::string> lines;
		for (const auto& finding : a_report.findings) {
			if (finding.subject == a_subject) {
				// The severity becomes a prefix, as in "problem: ...". The remedy is not part of
				// the line; tests that care about it go through find().
				lines.push_back(std::string{severity_name(finding.severity)} + ": " + finding.text);
			}
		}
		return lines;
	}

	// Gives the first finding about the subject, or null if there is none, which tests use to
	// prove that something was not judged. The pointer goes into a_report, so the report has to be
	// kept in a variable for as long as the pointer is used.
	[[nodiscard]] const ReportLine* find(const CheckReport& a_report, std::string_view a_subject)
	{
		const auto it = std::find_if(a_report.findings.begin(), a_report.findings.end(),
		                             [&](const ReportLine& f) { return f.subject == a_subject; });
		return it == a_report.findings.end() ? nullptr : &*it;
	}

	// The log file's line as the platform writes it: the real Documents folder on Windows.
	[[nodiscard]] std::string log_path(std::string_view a_folder)
	{
		const auto file = std::string{a_folder} + "\\SKSE\\" + std::string{plugin_name} + ".log";
		if (const auto documents = documents_folder()) {
			return utf8(*documents) + "\\My Games\\" + file;
		}
		return "Documents\\My Games\\" + file;
	}

	// The path with the prefix that lines_about() puts before an ok finding, so that a test can
	// append the reason in brackets and compare the whole line.
	[[nodiscard]] std::string log_line(std::string_view a_folder)
	{
		return "ok: " + log_path(a_folder);
	}
} // namespace

// The real address library files, as players have them.

TEST(CheckRealFiles, SpecialEditionWouldStart)
{
	// The macro brings library into scope, the source file for the copy below.
	TCMWD_REQUIRE_ADDRLIB(library, "version-1-5-97-0.bin");
	GameFolder game;
	game.copy_library(library, REL::Runtime::SE, se_version);
	game.install_game(REL::Runtime::SE, se_version);
	// The first of two checks. It serves to get the parsed address library, because the offsets in
	// it must be known before the executable can be built to match them.
	const auto first = check(game);
	ASSERT_TRUE(first.library && first.library->status() == LibraryStatus::ok);
	const auto folderSlot = REL::find_offset(first.library->table, Hooks::ids::log_folder_name.se);
	// The slot is dereferenced below, so the test stops here if the library lacks the id.
	ASSERT_TRUE(folderSlot);

	// The executable keeps a pointer to its folder's name where the library says, and the game's
	// code where the library places the patches.
	PeOptions options = exe_version("1.5.97.0");
	// Places a pointer to the folder's name at the offset the library gives, which is where the
	// checker looks for it. Without it the log line would give another reason than "the game's own
	// name".
	options.text_pointer = {static_cast<std::uint32_t>(*folderSlot), "Skyrim Special Edition"};
	const auto offset = [&](const Hooks::PluginId& a_id) {
		// An id that is absent becomes offset 0 here, as the optional is not dereferenced.
		return static_cast<std::uint32_t>(REL::find_offset(first.library->table, a_id.se).value_or(0));
	};
	// PlacesOf asks the lambda for the offsets of the ids it needs, and add_game_code puts
	// matching code into options. This has to happen before write_exe(), which takes the options
	// as they are then.
	tcmwd::check::test::add_game_code(options, Hooks::PlacesOf(offset));
	// Replaces the executable that install_game() wrote, which had neither the name nor the code.
	game.write_exe("SkyrimSE.exe", options);
	const auto report = check(game);
	EXPECT_TRUE(report.would_start());
	// The whole report is compared, so this also fixes the order of the findings and the
	// "[severity] subject: text" form that format_text() gives them. lines_about() uses a
	// different form, "severity: text".
	std::string expected =
	    "[ok] game folder: " + utf8(game.path()) +
	    "\n"
	    "[ok] executable: SkyrimSE.exe, ProductVersion 1.5.97.0 (read as 1.5.97.0)\n"
	    "[ok] runtime: Special Edition\n"
	    "[ok] script extender: skse64_loader.exe and skse64_1_5_97.dll\n"
	    "[ok] address library: Data/SKSE/Plugins/version-1-5-97-0.bin: 778674 entries for game "
	    "version 1.5.97.0; 16 of the 16 ids the plugin resolves are present\n"
	    "[ok] game code: all five patches would be written\n"
	    "[ok] plugin file: Data/SKSE/Plugins/TandemCueMenderWrightlyDoven.dll (version " TCMWD_PLUGIN_VERSION ")\n"
	    "[ok] plugin: would start\n"
	    "[ok] log file: " +
	    log_path("Skyrim Special Edition") + " (the game's own name, from SkyrimSE.exe)\n";
	// This matches the condition in log_path(): without a Documents folder the path above is a
	// general one, and the report ends with one more note that says where to look.
	if (!documents_folder()) {
		expected += "[note] log file: under Linux the log is in the Documents folder of the Windows user of the "
		            "game's wine or Proton prefix (drive_c/users/<user>/Documents); this folder is not in a Steam "
		            "library, so its prefix is not known\n";
	}
	EXPECT_EQ(format_text(report), expected);
}

TEST(CheckRealFiles, AnniversaryEditionWouldStartWithTheFallbackLogFolder)
{
	TCMWD_REQUIRE_ADDRLIB(library, "versionlib-1-6-1170-0.bin");
	GameFolder game;
	game.copy_library(library, REL::Runtime::AE, ae_version);
	game.install_game(REL::Runtime::AE, ae_version);
	const auto report = check(game);
	// One of the 16 ids is missing and the plugin would still start: the log folder's name has a
	// fallback, so its absence is a note and not a problem.
	EXPECT_TRUE(report.would_start());
	EXPECT_EQ(lines_about(report, "runtime"), std::vector<std::string>{"ok: Anniversary Edition"});
	EXPECT_EQ(lines_about(report, "address library"),
	          std::vector<std::string>{"ok: Data/SKSE/Plugins/versionlib-1-6-1170-0.bin: 428461 entries for game "
	                                   "version 1.6.1170.0; 15 of the 16 ids the plugin resolves are present"});
	EXPECT_EQ(lines_about(report, "id 380738"),
	          std::vector<std::string>{"note: missing (log folder name): the plugin writes its log to the fallback "
	                                   "folder \"Skyrim Special Edition\" and says so in its second line"});
	// Just the first line is compared, because a second one about the log file can follow,
	// depending on the platform.
	EXPECT_EQ(lines_about(report, "log file").front(),
	          log_line("Skyrim Special Edition") + " (the fallback folder: the address library lacks id 380738)");
	// An assertion that ends the test, because the next line reads the first element.
	ASSERT_EQ(report.missing_ids.size(), 1u);
	EXPECT_EQ(report.missing_ids[0].id, Hooks::ids::log_folder_name.ae);
}

TEST(CheckRealFiles, VRWouldStart)
{
	TCMWD_REQUIRE_ADDRLIB(library, "version-1-4-15-0.csv");
	GameFolder game;
	game.copy_library(library, REL::Runtime::VR, vr_version);
	game.install_game(REL::Runtime::VR, vr_version);
	const auto report = check(game);
	EXPECT_TRUE(report.would_start());
	EXPECT_EQ(lines_about(report, "executable"),
	          std::vector<std::string>{"ok: SkyrimVR.exe, ProductVersion 1.4.15.0 (read as 1.4.15.0)"});
	EXPECT_EQ(lines_about(report, "runtime"), std::vector<std::string>{"ok: Skyrim VR"});
	// The total here is 5 and not 16, because fewer ids are looked up under VR. The entry count,
	// 12359, is that of the whole file and has nothing to do with the plugin's ids.
	EXPECT_EQ(lines_about(report, "address library"),
	          std::vector<std::string>{"ok: Data/SKSE/Plugins/version-1-4-15-0.csv: 12359 entries for game version "
	                                   "1.4.15.0; 5 of the 5 ids the plugin resolves are present"});
	EXPECT_EQ(lines_about(report, "log file").front(), log_line("Skyrim VR") + " (Skyrim VR's folder)");
}

TEST(CheckRealFiles, TheSpecialEditionFileUnderAnAnniversaryNameHasTheWrongFormat)
{
	TCMWD_REQUIRE_ADDRLIB(library, "version-1-5-97-0.bin");
	GameFolder game;
	game.copy_library(library, REL::Runtime::AE, {1, 6, 640, 0});
	game.write_exe("SkyrimSE.exe", exe_version("1.6.640.0"));
	const auto report = check(game);
	EXPECT_FALSE(report.would_start());
	EXPECT_EQ(lines_about(report, "address library"),
	          std::vector<std::string>{"problem: Data/SKSE/Plugins/versionlib-1-6-640-0.bin has the format 1, the "
	                                   "Anniversary Edition needs the format 2; the game would end at start-up with "
	                                   "\"Unsupported address library format: 1\""});
	EXPECT_EQ(find(report, "address library")->remedy,
	          "the file comes from the wrong package: install \"Address Library for SKSE Plugins\", the Anniversary "
	          "Edition file for game version 1.6.640.0");
}

TEST(CheckRealFiles, TheAnniversaryFileUnderTheSpecialEditionsNameIsToBeRenamed)
{
	TCMWD_REQUIRE_ADDRLIB(library, "versionlib-1-6-1170-0.bin");
	GameFolder game;
	// The last argument sets the destination, in place of the name that would follow from the
	// runtime and version. The content is therefore right for this game and the name is the one
	// thing wrong.
	game.copy_library(library, REL::Runtime::AE, ae_version, "Data/SKSE/Plugins/version-1-6-1170-0.bin");
	game.install_game(REL::Runtime::AE, ae_version);
	const auto report = check(game);
	// The neighbouring file is called the Anniversary Edition's although its name follows the
	// Special Edition's pattern: the edition is taken from what the file holds, not from its name.
	EXPECT_EQ(lines_about(report, "address library"),
	          std::vector<std::string>{
	              "problem: Data/SKSE/Plugins/versionlib-1-6-1170-0.bin is missing; the game would end at start-up "
	              "with \"failed to open address library file\"; the folder holds version-1-6-1170-0.bin, the "
	              "Anniversary Edition file for game version 1.6.1170.0: that file is the one for this game, but named "
	              "as the Special Edition's files are, so the plugin does not open it"});
	EXPECT_EQ(find(report, "address library")->remedy,
	          "rename Data/SKSE/Plugins/version-1-6-1170-0.bin to versionlib-1-6-1170-0.bin");
}

TEST(CheckRealFiles, ARenamedFileOfAnotherVersionIsAMismatch)
{
	TCMWD_REQUIRE_ADDRLIB(library, "version-1-5-97-0.bin");
	GameFolder game;
	// The copy is named version-1-5-80-0.bin, which is the name the game asks for. The mismatch
	// can thus be seen only from the version stored inside, 1.5.97.0.
	game.copy_library(library, REL::Runtime::SE, {1, 5, 80, 0});
	game.write_exe("SkyrimSE.exe", exe_version("1.5.80.0"));
	const auto report = check(game);
	EXPECT_EQ(lines_about(report, "address library"),
	          std::vector<std::string>{"problem: Data/SKSE/Plugins/version-1-5-80-0.bin is made for game version "
	                                   "1.5.97.0, the game is 1.5.80.0; the game would end at start-up with \"version "
	                                   "mismatch\""});
}

TEST(CheckRealFiles, ACutDownloadIsTruncated)
{
	TCMWD_REQUIRE_ADDRLIB(library, "version-1-5-97-0.bin");
	const auto bytes = tcmwd::test::read_file(library);
	// Three cuts: one soon after the start, one in the middle and one that loses a single byte.
	// The last is the strictest, as a reader that does not insist on the final byte would accept
	// the file.
	for (const std::size_t keep : {std::size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
		GameFolder game;
		// Written under the right name for the game, so that the length is the only thing wrong
		// with the file.
		game.write("Data/SKSE/Plugins/version-1-5-97-0.bin", std::span{bytes}.first(keep));
		game.write_exe("SkyrimSE.exe", exe_version("1.5.97.0"));
		const auto report = check(game);
		EXPECT_EQ(lines_about(report, "address library"),
		          std::vector<std::string>{"problem: Data/SKSE/Plugins/version-1-5-97-0.bin is truncated; the game "
		                                   "would end at start-up with \"Failed to locate an appropriate address "
		                                   "library with the path: Data/SKSE/Plugins/version-1-5-97-0.bin\""})
		    << keep << " bytes kept";
		EXPECT_FALSE(report.would_start());
	}
}

TEST(CheckRealFiles, ACutVRTableIsTruncated)
{
	TCMWD_REQUIRE_ADDRLIB(library, "version-1-4-15-0.csv");
	const auto text = tcmwd::test::read_text(library);
	GameFolder game;
	// The cut may fall in the middle of a row. How many entries are loaded before it depends on
	// the file, which is why the message is compared below by its beginning and its end.
	game.write("Data/SKSE/Plugins/version-1-4-15-0.csv", std::string_view{text}.substr(0, text.size() / 2));
	game.write_exe("SkyrimVR.exe", exe_version("1.4.15.0"));
	const auto report = check(game);
	ASSERT_EQ(report.library->status(), LibraryStatus::truncated);
	EXPECT_TRUE(report.library->findings.message.starts_with("VR Address Library 1.1.5 loaded only "));
	// The expected count is still the full 12359 although half of the rows are gone, so it comes
	// from what the file declares and not from counting its rows.
	EXPECT_TRUE(report.library->findings.message.ends_with(" entries but expected 12359. Please redownload."));
}

// Synthetic game folders for every way the start can fail.

TEST(CheckFolder, NoExecutable)
{
	// The folder is left empty, so every file the checker looks for is absent.
	GameFolder game;
	const auto report = check(game);
	EXPECT_FALSE(report.would_start());
	const auto* line = find(report, "executable");
	ASSERT_TRUE(line);
	EXPECT_EQ(line->severity, Severity::problem);
	EXPECT_TRUE(line->text.starts_with("neither SkyrimVR.exe nor SkyrimSE.exe is in "));
	// Without an executable there is no version, and the runtime, the library's name and the log
	// folder all depend on it. The checker leaves those lines out instead of guessing.
	EXPECT_FALSE(find(report, "runtime")) << "nothing more can be known";
	EXPECT_FALSE(find(report, "log file"));
	// The two problems are the missing executable and the missing plugin file. The script extender
	// and the address library add none, because which files they should be is unknown without a
	// version.
	EXPECT_EQ(
	    lines_about(report, "plugin"),
	    std::vector<std::string>{"problem: would not start: 2 problems above, its not being installed among them"});
}

TEST(CheckFolder, VRIsPreferredAsThePluginPrefersIt)
{
	GameFolder game;
	// The Special Edition's file is written first, so a choice by order of creation would fail the
	// test.
	game.write_exe("SkyrimSE.exe", exe_version("1.5.97.0"));
	game.write_exe("SkyrimVR.exe", exe_version("1.4.15.0"));
	EXPECT_EQ(check(game).executable, "SkyrimVR.exe");
}

TEST(CheckFolder, ExecutablesWhoseVersionCannotBeRead)
{
	// Every case below ends with this same message, because the game would fail in the same way;
	// just the reason in front of it differs.
	const std::string fatal = "the game would end at start-up with \"Failed to obtain file version info for: "
	                          "SkyrimSE.exe\"";
	struct Case
	{
		const char* what;
		PeOptions options;
		std::string text;
	};
	PeOptions noResource;
	noResource.resource_directory = false;
	PeOptions noString;
	// Clears the text but keeps the version resource, which makes this a different case from the
	// one above, where the whole resource is absent.
	noString.product_version.reset();
	const std::vector<Case> cases{
	    {"no version resource", noResource, "SkyrimSE.exe has no version resource; " + fatal},
	    {"no ProductVersion", noString,
	     "SkyrimSE.exe has no ProductVersion text in its US-English version strings (040904B0); " + fatal},
	    {"a piece without a number", exe_version("1.x.97.0"),
	     "SkyrimSE.exe has the ProductVersion \"1.x.97.0\", which is not a version; " + fatal},
	};
	for (const auto& c : cases) {
		GameFolder game;
		game.write_exe("SkyrimSE.exe", c.options);
		const auto report = check(game);
		EXPECT_EQ(lines_about(report, "executable"), std::vector<std::string>{"problem: " + c.text}) << c.what;
		EXPECT_FALSE(report.would_start()) << c.what;
	}
	GameFolder game;
	// Goes through write() and not write_exe(), since the point is a file that has no Windows
	// program header at all.
	game.write("SkyrimSE.exe", std::string_view{"#!/bin/sh\n"});
	EXPECT_EQ(lines_about(check(game), "executable"),
	          std::vector<std::string>{"problem: SkyrimSE.exe is not a Windows program; " + fatal});
}

TEST(CheckFolder, TheRuntimeFollowsTheMinorPartAsThePluginDecidesIt)
{
	// One ProductVersion text, the version the plugin makes of it and the runtime that follows
	// from that.
	struct Case
	{
		std::string product;
		std::string read;
		std::string runtime;
		std::string otherwise{}; // the parts read as other numbers than written
	};
	// Missing parts become 0 and a fifth part is dropped. Each part keeps its low 16 bits: 70000 -
	// 65536 = 4464, 65537 gives 1 and -1 gives 65535. The long row of nines gives 65535 too, being
	// one less than a power of ten that 65536 divides. Of these cases, those whose minor part
	// reads as 6 are the Anniversary Edition and the rest the Special Edition, even 1.7 and 2.0.
	// 65535 itself still fits and therefore needs no note.
	for (const auto& c : std::vector<Case>{{"1.6.640.0", "1.6.640.0", "Anniversary Edition"},
	                                       {"1.5.97", "1.5.97.0", "Special Edition"},
	                                       {"1.7.3.4.5", "1.7.3.4", "Special Edition"},
	                                       {"2.0.0.0", "2.0.0.0", "Special Edition"},
	                                       {"1.65535.0.0", "1.65535.0.0", "Special Edition"},
	                                       {"1.6.70000.0", "1.6.4464.0", "Anniversary Edition", "70000 as 4464"},
	                                       {"1.5.-1.0", "1.5.65535.0", "Special Edition", "-1 as 65535"},
	                                       {"65537.6.1170. 099999999999999999999", "1.6.1170.65535",
	                                        "Anniversary Edition", "65537 as 1, 099999999999999999999 as 65535"}}) {
		// A new folder for each case, so that nothing from the case before can take part in the
		// result.
		GameFolder game;
		game.write_exe("SkyrimSE.exe", exe_version(c.product));
		const auto report = check(game);
		// What the plugin reads is never passed off as what the file says.
		EXPECT_EQ(lines_about(report, "executable"),
		          std::vector<std::string>{
		              c.otherwise.empty()
		                  ? "ok: SkyrimSE.exe, ProductVersion " + c.product + " (read as " + c.read + ")"
		                  : "note: SkyrimSE.exe, ProductVersion " + c.product + ", which the plugin reads as " +
		                        c.read + ": it keeps the low 16 bits of each part (" + c.otherwise +
		                        "), and what follows goes by that version"});
		EXPECT_EQ(lines_about(report, "runtime"), std::vector<std::string>{"ok: " + c.runtime}) << c.product;
	}
}

TEST(CheckFolder, TheLibraryFollowsTheVersionThePluginReads)
{
	GameFolder game;
	// Installs a complete game for 1.6.4464.0, the version that 1.6.70000.0 is read as. The
	// executable is replaced afterwards; in the other order install_game() would write over the
	// special version text.
	game.install_game(REL::Runtime::AE, {1, 6, 4464, 0});
	game.write_exe("SkyrimSE.exe", exe_version("1.6.70000.0"));
	game.write_plugin_library(REL::Runtime::AE, {1, 6, 4464, 0});
	const auto report = check(game);
	EXPECT_EQ(lines_about(report, "address library"),
	          std::vector<std::string>{"ok: Data/SKSE/Plugins/versionlib-1-6-4464-0.bin: 16 entries for game version "
	                                   "1.6.4464.0; 16 of the 16 ids the plugin resolves are present"});
	// The script extender's file follows the version as read as well: skse64_1_6_4464.dll, not one
	// with 70000 in its name.
	EXPECT_EQ(lines_about(report, "script extender"),
	          std::vector<std::string>{"ok: skse64_loader.exe and skse64_1_6_4464.dll"});
	// A version text that is read differently gives a note, and a note does not prevent the start.
	EXPECT_TRUE(report.would_start());
}

TEST(CheckFolder, GamesOlderThanThePluginSupportsAreDeclined)
{
	GameFolder se;
	se.write_exe("SkyrimSE.exe", exe_version("1.5.38.0"));
	se.write_plugin_library(REL::Runtime::SE, {1, 5, 38, 0});
	EXPECT_EQ(
	    lines_about(check(se), "runtime"),
	    std::vector<std::string>{"problem: Special Edition 1.5.38.0 is older than 1.5.39.0, the oldest the plugin "
	                             "supports: the script extender would not load the plugin (\"Unsupported "
	                             "runtime version 1-5-38-0\")"});
	GameFolder vr;
	vr.write_exe("SkyrimVR.exe", exe_version("1.4.14.0"));
	EXPECT_FALSE(check(vr).would_start());
	GameFolder oldest;
	// The oldest supported version counts as supported. Here the game, the plugin and the library
	// are all installed, so nothing else can prevent the start.
	oldest.install_game(REL::Runtime::SE, {1, 5, 39, 0});
	oldest.write_plugin_library(REL::Runtime::SE, {1, 5, 39, 0});
	EXPECT_TRUE(check(oldest).would_start());
}

TEST(CheckFolder, MissingLibraryNamesTheFileAndThePackage)
{
	struct Case
	{
		const char* exe;
		std::string version;
		std::string text;
		std::string remedy;
	};
	// The file's name follows from the runtime and version: versionlib- and .bin for 1.6, version-
	// and .bin for 1.5, version- and .csv for VR. VR also has its own fatal message and its own
	// package, so both the text and the remedy differ there.
	const std::vector<Case> cases{
	    {"SkyrimSE.exe", "1.6.640.0",
	     "Data/SKSE/Plugins/versionlib-1-6-640-0.bin is missing; the game would end at start-up with \"failed to open "
	     "address library file\"",
	     "install \"Address Library for SKSE Plugins\", the Anniversary Edition file for game version 1.6.640.0 with "
	     "your mod manager"},
	    {"SkyrimSE.exe", "1.5.97.0",
	     "Data/SKSE/Plugins/version-1-5-97-0.bin is missing; the game would end at start-up with \"failed to open "
	     "address library file\"",
	     "install \"Address Library for SKSE Plugins\", the Special Edition file for game version 1.5.97.0 with your "
	     "mod manager"},
	    {"SkyrimVR.exe", "1.4.15.0",
	     "Data/SKSE/Plugins/version-1-4-15-0.csv is missing; the game would end at start-up with \"Required VR "
	     "Address Library file Data/SKSE/Plugins/version-1-4-15-0.csv does not exist\"",
	     "install \"VR Address Library for SKSEVR\" (the file for game version 1.4.15.0) with your mod manager"},
	};
	for (const auto& c : cases) {
		GameFolder game;
		game.write_exe(c.exe, exe_version(c.version));
		const auto report = check(game);
		// The folder has no address library at all, so the text has to end after the fatal
		// message, without a part about what the folder holds.
		EXPECT_EQ(lines_about(report, "address library"), std::vector<std::string>{"problem: " + c.text});
		EXPECT_EQ(find(report, "address library")->remedy, c.remedy);
		EXPECT_FALSE(report.would_start());
	}
}

TEST(CheckFolder, EachMissingIdIsListedWithItsUse)
{
	GameFolder game;
	game.write_exe("SkyrimSE.exe", exe_version("1.5.97.0"));
	// The ids in the last argument are left out of the file. The library holds the plugin's own 16
	// ids and nothing more, so 13 entries remain and both numbers in the line below are 13.
	game.write_plugin_library(REL::Runtime::SE, se_version, {62389, 67819, 281992});
	const auto report = check(game);
	EXPECT_FALSE(report.would_start());
	EXPECT_EQ(lines_about(report, "address library"),
	          std::vector<std::string>{"problem: Data/SKSE/Plugins/version-1-5-97-0.bin: 13 entries for game version "
	                                   "1.5.97.0; 13 of the 16 ids the plugin resolves are present"});
	EXPECT_EQ(lines_about(report, "id 62389"),
	          std::vector<std::string>{"problem: missing (ParseAnnotationEvent): the game would end at start-up with "
	                                   "\"Failed to find the id within the address library: 62389\""});
	// This id is not resolved at start-up but at its first use, so the text promises a later end
	// than for the other two ids.
	EXPECT_EQ(lines_about(report, "id 67819"),
	          std::vector<std::string>{"problem: missing (MakePooledString): the game would end the first time the "
	                                   "plugin needs it, with \"Failed to find the id within the address library: "
	                                   "67819\""});
	EXPECT_EQ(lines_about(report, "id 281992"),
	          std::vector<std::string>{"problem: missing (virtual table of RE::BSSynchronizedClipGenerator): the game "
	                                   "would end at start-up with \"Failed to find the id within the address "
	                                   "library: 281992\""});
	// The six problems are the library's line, the three missing ids, the script extender and the
	// plugin file. The last two are absent because this test writes just the executable and the
	// library.
	EXPECT_EQ(
	    lines_about(report, "plugin"),
	    std::vector<std::string>{"problem: would not start: 6 problems above, its not being installed among them"});
}

TEST(CheckFolder, UnderVROnlyTheTableIdsAreLookedUp)
{
	GameFolder game;
	game.write_exe("SkyrimVR.exe", exe_version("1.4.15.0"));
	game.write_plugin_library(REL::Runtime::VR, vr_version, {56607});
	const auto report = check(game);
	// Counts the ids that were looked up, not those that were found, so the missing one is
	// included in the 5.
	EXPECT_EQ(report.ids_checked, 5u);
	ASSERT_EQ(report.missing_ids.size(), 1u);
	EXPECT_EQ(report.missing_ids[0].entry.what, "RemoveReference");
	EXPECT_FALSE(report.would_start());
}

TEST(CheckFolder, DamagedLibraries)
{
	// The content is a string for text and binary files alike, and carries its own length because
	// a binary library may contain zero bytes. An empty message means that the exact wording is
	// not compared.
	struct Case
	{
		const char* what;
		REL::Runtime runtime;
		std::string version;
		std::string file;
		std::string content;
		LibraryStatus status;
		std::string message;
	};
	const auto entries = tcmwd::check::test::plugin_entries(REL::Runtime::SE);
	tcmwd::test::BinaryLibraryOptions badType;
	constexpr std::byte no_such_id_coding{0x08};
	// One entry is declared and the stream holds a single byte, so the reader has to decode that
	// byte and meets a coding it does not know. The rest of the file is well formed.
	badType.address_count = 1;
	badType.stream = std::vector<std::byte>{no_such_id_coding};
	const auto unhandled = tcmwd::test::write_binary_library(1, se_version, entries, badType);
	tcmwd::test::BinaryLibraryOptions negative;
	// The length of the name is stored as a signed number, so a file can hold a negative one. It
	// has to be refused before it is used as a size.
	negative.name_length = -4;
	const auto negativeName = tcmwd::test::write_binary_library(1, se_version, entries, negative);
	const auto vrEntries = tcmwd::check::test::plugin_entries(REL::Runtime::VR);
	// In the third case the header announces the five entries it was written with, and "1,2" is a
	// sixth row. In the fourth the header announces two rows, and the second has "x" where the id
	// should be, so the number of rows is right and the content is not.
	const std::vector<Case> cases{
	    {"unhandled type", REL::Runtime::SE, "1.5.97.0", "Data/SKSE/Plugins/version-1-5-97-0.bin",
	     std::string{reinterpret_cast<const char*>(unhandled.data()), unhandled.size()}, LibraryStatus::damaged,
	     "unhandled type"},
	    {"negative name length", REL::Runtime::SE, "1.5.97.0", "Data/SKSE/Plugins/version-1-5-97-0.bin",
	     std::string{reinterpret_cast<const char*>(negativeName.data()), negativeName.size()}, LibraryStatus::damaged,
	     REL::messages::negative_name_length("Data/SKSE/Plugins/version-1-5-97-0.bin", -4)},
	    {"VR table with an extra row", REL::Runtime::VR, "1.4.15.0", "Data/SKSE/Plugins/version-1-4-15-0.csv",
	     tcmwd::test::write_csv_library("1.4.15.0", vrEntries) + "1,2\n", LibraryStatus::damaged,
	     "VR Address Library 1.4.15.0 tried to exceed 5 allocated entries."},
	    {"VR table with a row that holds no id", REL::Runtime::VR, "1.4.15.0", "Data/SKSE/Plugins/version-1-4-15-0.csv",
	     "id,offset\n2,1.4.15.0\n56606,A01280\nx,A01290\n", LibraryStatus::damaged, ""},
	};
	for (const auto& c : cases) {
		GameFolder game;
		game.write_exe(c.runtime == REL::Runtime::VR ? "SkyrimVR.exe" : "SkyrimSE.exe", exe_version(c.version));
		// The view is made from the string object and not from a plain character pointer, so zero
		// bytes in a binary library do not end it early.
		game.write(c.file, std::string_view{c.content});
		const auto report = check(game);
		// Ends the test if no library was read, since the lines below dereference it.
		ASSERT_TRUE(report.library) << c.what;
		EXPECT_EQ(report.library->status(), c.status) << c.what;
		if (!c.message.empty()) {
			EXPECT_EQ(report.library->findings.message, c.message) << c.what;
		}
		// The comparison stops at the opening quotation mark, because the quoted message is
		// different in each case.
		EXPECT_TRUE(find(report, "address library")
		                ->text.starts_with(c.file + " is damaged; the game would end at "
		                                            "start-up with \""))
		    << c.what;
		EXPECT_FALSE(report.would_start()) << c.what;
	}
}

TEST(CheckFolder, FilesAreFoundWhateverTheirLetterCase)
{
	GameFolder game;
	// None of the names from here on has the letter case the checker itself prints. On a
	// case-sensitive file system a plain lookup by name would miss them.
	game.write_exe("skyrimse.exe", exe_version("1.5.97.0"));
	game.write("SKSE64_Loader.EXE", std::string_view{"MZ"});
	game.write("Skse64_1_5_97.DLL", std::string_view{"MZ"});
	game.write("data/skse/plugins/" + std::string{plugin_name} + ".DLL", tcmwd::check::test::write_plugin_dll());
	const auto entries = tcmwd::check::test::plugin_entries(REL::Runtime::SE);
	game.write("data/skse/plugins/VERSION-1-5-97-0.BIN", tcmwd::test::write_binary_library(1, se_version, entries));
	const auto report = check(game);
	// The whole report is printed on failure, because would_start() alone does not tell which of
	// the files was not found.
	EXPECT_TRUE(report.would_start()) << format_text(report);
}

TEST(CheckFolder, ARenamedExecutableNeedsTheEnvironmentVariable)
{
	GameFolder game;
	game.install_game(REL::Runtime::SE, se_version);
	// install_game() writes the usual name, so the file is renamed afterwards. The script extender
	// and the plugin stay where they are.
	std::filesystem::rename(game.path() / "SkyrimSE.exe", game.path() / "Game.exe");
	game.write_plugin_library(REL::Runtime::SE, se_version);
	// The name has to be passed, as the checker looks for SkyrimVR.exe and SkyrimSE.exe by itself
	// and would find neither.
	const auto report = run_check({game.path(), "Game.exe", {}});
	EXPECT_TRUE(report.would_start());
	// The note follows the executable's own line.
	EXPECT_EQ(lines_about(report, "executable").front(), "ok: Game.exe, ProductVersion 1.5.97.0 (read as 1.5.97.0)");
	// Searches by severity, not by subject, because find() would stop at the executable's ok line.
	// This relies on no other note standing earlier in the report.
	const auto it = std::find_if(report.findings.begin(), report.findings.end(),
	                             [](const ReportLine& f) { return f.severity == Severity::note; });
	ASSERT_NE(it, report.findings.end());
	const auto* note = &*it;
	EXPECT_EQ(note->severity, Severity::note);
	EXPECT_EQ(note->text, "Game.exe is not a name the plugin looks for");
	EXPECT_TRUE(note->remedy.starts_with("start the game with the environment variable SKSE_RUNTIME set to Game.exe"));
}

TEST(CheckFolder, TheLogFolderIsTheNameTheExecutableHolds)
{
	GameFolder game;
	game.install_game(REL::Runtime::SE, se_version);
	const auto entries = tcmwd::check::test::plugin_entries(REL::Runtime::SE);
	// These are the same entries that write_plugin_library() puts into the file when no ids are
	// left out, so the slot computed here is the one the checker will find.
	const auto slot = *REL::find_offset(entries, Hooks::ids::log_folder_name.se);
	PeOptions options = exe_version("1.5.97.0");
	// The name differs from the fallback "Skyrim Special Edition", so the expected line can come
	// only from reading the executable.
	options.text_pointer = {static_cast<std::uint32_t>(slot), "Skyrim Special Edition GOG"};
	game.write_exe("SkyrimSE.exe", options);
	game.write_plugin_library(REL::Runtime::SE, se_version);
	EXPECT_EQ(lines_about(check(game), "log file").front(),
	          log_line("Skyrim Special Edition GOG") + " (the game's own name, from SkyrimSE.exe)");

	// Without a name in the file, the game sets it while it runs: GOG's build its own, known by GOG's files.
	game.write_exe("SkyrimSE.exe", exe_version("1.5.97.0"));
	EXPECT_EQ(lines_about(check(game), "log file").front(),
	          log_line("Skyrim Special Edition") +
	              " (the name the game gives it while it runs; a GOG install, recognised by its goggame-*.info file, "
	              "would use \"Skyrim Special Edition GOG\")");
	// The content is an empty object, so the file's name has to be enough to recognise the
	// install.
	game.write("goggame-1162721350.info", std::string_view{"{}"});
	EXPECT_EQ(lines_about(check(game), "log file").front(),
	          log_line("Skyrim Special Edition GOG") +
	              " (a GOG install, recognised by its goggame-1162721350.info file)");
}

TEST(CheckFolder, TheLogLineIsForAGameThePluginWouldStartIn)
{
	GameFolder game;
	game.install_game(REL::Runtime::SE, se_version);
	// The plugin would end at start-up without its address library and would write no log, so no
	// path is given.
	EXPECT_TRUE(lines_about(check(game), "log file").empty()) << "no address library";
	game.write_plugin_library(REL::Runtime::SE, se_version);
	// Removes the plugin again. That prevents the start too, but installing the plugin is the very
	// next step, so the line about its log is still useful.
	std::filesystem::remove(game.path() / "Data/SKSE/Plugins" / (std::string{plugin_name} + ".dll"));
	EXPECT_FALSE(lines_about(check(game), "log file").empty()) << "where it will be once installed";
}

#ifndef _WIN32
TEST(CheckFolder, UnderSteamOnLinuxTheLogIsInTheProtonPrefix)
{
	GameFolder steam;
	const auto folder = steam.path() / "steamapps" / "common" / "Skyrim VR";
	// The game is installed in the root of the test folder and then moved to where Steam keeps its
	// games, steamapps/common and the game's own folder.
	steam.install_game(REL::Runtime::VR, vr_version);
	steam.write_plugin_library(REL::Runtime::VR, vr_version);
	std::filesystem::create_directories(folder.parent_path());
	std::filesystem::create_directory(folder);
	for (const auto& entry : std::filesystem::directory_iterator{steam.path()}) {
		// steamapps has to stay, because it contains the target and a folder cannot be moved into
		// itself.
		if (entry.path().filename() != "steamapps") {
			std::filesystem::rename(entry.path(), folder / entry.path().filename());
		}
	}
	const auto report = run_check({folder, std::nullopt, {}});
	// The report gives a resolved path, so the expected one is resolved as well; the two would
	// differ if the test folder were reached through a symbolic link. Steam keeps the Proton
	// prefixes in compatdata, next to common, with one folder for each app.
	const auto expected = std::filesystem::weakly_canonical(steam.path()) / "steamapps" / "compatdata" / "611670" /
	                      "pfx" / "drive_c" / "users" / "steamuser" / "Documents" / "My Games" / "Skyrim VR" / "SKSE" /
	                      (std::string{plugin_name} + ".log");
	EXPECT_EQ(report.proton_log_file, expected);
	// The Proton path comes after the general line about the log file, so it is the last one.
	EXPECT_EQ(lines_about(report, "log file").back(), "ok: under Proton: " + expected.string());
}
#endif

TEST(CheckFolder, AMissingLibraryNamesTheFilesThatAreThere)
{
	struct Case
	{
		const char* what;
		REL::Version game;
		std::vector<std::pair<REL::Runtime, REL::Version>> present;
		std::string says;
	};
	std::vector<std::pair<REL::Runtime, REL::Version>> pack;
	// Builds 300 to 1200 in steps of 100, which makes ten files.
	for (std::uint16_t build = 300; build < 1300; build += 100) {
		pack.push_back({REL::Runtime::AE, {1, 6, build, 0}});
	}
	// In the pack of ten the three nearest files are named, ordered by distance from build 1130:
	// 1100 is 30 away, 1200 is 70 and 1000 is 130. The nearest is older than the game, and the
	// text ends with the same explanation as in the first case, although the pack also has a newer
	// file.
	const std::vector<Case> cases{
	    {"a Steam update",
	     ae_version,
	     {{REL::Runtime::AE, {1, 6, 640, 0}}},
	     "; the folder holds versionlib-1-6-640-0.bin, the Anniversary Edition file for game version 1.6.640.0: the "
	     "game was updated after the address library was installed"},
	    {"the other edition's file",
	     se_version,
	     {{REL::Runtime::AE, {1, 6, 1170, 0}}},
	     "; the folder holds versionlib-1-6-1170-0.bin, the Anniversary Edition file for game version 1.6.1170.0: "
	     "that file is the other edition's, the game is the Special Edition"},
	    {"a pack of ten",
	     {1, 6, 1130, 0},
	     pack,
	     "; the folder holds 10 address library files, the nearest to 1.6.1130.0: versionlib-1-6-1100-0.bin, the "
	     "Anniversary Edition file for game version 1.6.1100.0; versionlib-1-6-1200-0.bin, the Anniversary Edition "
	     "file for game version 1.6.1200.0; versionlib-1-6-1000-0.bin, the Anniversary Edition file for game version "
	     "1.6.1000.0: the game was updated after the address library was installed"},
	};
	for (const auto& c : cases) {
		GameFolder game;
		// SE is passed for 1.6 versions too. Both editions use SkyrimSE.exe, and the checker tells
		// them apart by the minor part of the version.
		game.install_game(REL::Runtime::SE, c.game);
		for (const auto& [edition, version] : c.present) {
			game.write_plugin_library(edition, version);
		}
		const auto report = check(game);
		const auto* line = find(report, "address library");
		ASSERT_TRUE(line) << c.what;
		// The beginning of the text is covered by the test for a missing library, so only the part
		// about the folder's content is compared here.
		EXPECT_TRUE(line->text.ends_with(c.says)) << c.what << "\n" << line->text;
	}
}

// Equal versions: the edition's name or the file's edition is what is wrong, never the version.
TEST(CheckFolder, TheGamesVersionInTheOtherEditionsNameIsSaidSo)
{
	// runtime is the edition of the game, file the name of the library and format the edition its
	// content is written for. Any two of them can disagree, and the advice depends on which do.
	struct Case
	{
		const char* what;
		REL::Runtime runtime;
		REL::Version version;
		std::string file;
		REL::Runtime format;
		std::string says;
		std::string remedy;
	};
	// The first and the third case have the same game and the same file name and differ only in
	// the format. With the game's own format a rename is enough; with the other edition's format
	// the file is useless for this game and another has to be installed.
	const std::vector<Case> cases{
	    {"the Anniversary Edition's file under the Special Edition's name", REL::Runtime::AE, ae_version,
	     "version-1-6-1170-0.bin", REL::Runtime::AE,
	     "; the folder holds version-1-6-1170-0.bin, the Anniversary Edition file for game version 1.6.1170.0: that "
	     "file is the one for this game, but named as the Special Edition's files are, so the plugin does not open "
	     "it",
	     "rename Data/SKSE/Plugins/version-1-6-1170-0.bin to versionlib-1-6-1170-0.bin"},
	    {"the Special Edition's file under the Anniversary Edition's name", REL::Runtime::SE, se_version,
	     "versionlib-1-5-97-0.bin", REL::Runtime::SE,
	     "; the folder holds versionlib-1-5-97-0.bin, the Special Edition file for game version 1.5.97.0: that file "
	     "is the one for this game, but named as the Anniversary Edition's files are, so the plugin does not open "
	     "it",
	     "rename Data/SKSE/Plugins/versionlib-1-5-97-0.bin to version-1-5-97-0.bin"},
	    {"the other edition's file for the game's version", REL::Runtime::AE, ae_version, "version-1-6-1170-0.bin",
	     REL::Runtime::SE,
	     "; the folder holds version-1-6-1170-0.bin, the Special Edition file for game version 1.6.1170.0: that file "
	     "is for this game version, but the other edition's, the game is the Anniversary Edition",
	     "install \"Address Library for SKSE Plugins\", the Anniversary Edition file for game version 1.6.1170.0 "
	     "with your mod manager"},
	};
	for (const auto& c : cases) {
		GameFolder game;
		game.install_game(c.runtime, c.version);
		// The name, the format and the version are set separately here, which
		// write_plugin_library() does not allow, as it derives the name from the edition and
		// version.
		game.write("Data/SKSE/Plugins/" + c.file,
		           tcmwd::test::write_binary_library(REL::address_library_format(c.format), c.version,
		                                             tcmwd::check::test::plugin_entries(c.runtime)));
		const auto report = check(game);
		const auto* line = find(report, "address library");
		ASSERT_TRUE(line) << c.what;
		EXPECT_TRUE(line->text.ends_with(c.says)) << c.what << "\n" << line->text;
		EXPECT_EQ(line->remedy, c.remedy) << c.what;
		// The versions are equal, so wording about a newer file or an updated game would send the
		// user the wrong way.
		EXPECT_EQ(line->text.find("newer"), std::string::npos) << c.what;
		EXPECT_EQ(line->text.find("updated"), std::string::npos) << c.what;
	}
}

TEST(CheckFolder, TheScriptExtenderMustFitTheGame)
{
	struct Case
	{
		const char* what;
		REL::Runtime runtime;
		REL::Version game;
		std::vector<std::string> files;
		std::string line;
	};
	// The library's name uses three parts of the version, so 1.6.1170.0 needs skse64_1_6_1170.dll.
	// In the third case skse64_steam_loader.dll begins the same way but carries no version, and
	// the text does not list it as one made for another game.
	const std::vector<Case> cases{
	    {"both there",
	     REL::Runtime::VR,
	     vr_version,
	     {"sksevr_loader.exe", "sksevr_1_4_15.dll"},
	     "ok: sksevr_loader.exe and sksevr_1_4_15.dll"},
	    {"none",
	     REL::Runtime::AE,
	     ae_version,
	     {},
	     "problem: skse64_1_6_1170.dll is not in the game folder, nor is skse64_loader.exe: without the script "
	     "extender the plugin never loads"},
	    {"after a game update",
	     REL::Runtime::AE,
	     ae_version,
	     {"skse64_loader.exe", "skse64_1_6_640.dll", "skse64_steam_loader.dll"},
	     "problem: skse64_1_6_1170.dll is not in the game folder; the folder holds skse64_1_6_640.dll (for game "
	     "version 1.6.640): the script extender is made for another game version (after a game update it is the "
	     "first thing to break): without the script extender the plugin never loads"},
	    {"no loader",
	     REL::Runtime::SE,
	     se_version,
	     {"skse64_1_5_97.dll"},
	     "problem: skse64_1_5_97.dll is here but skse64_loader.exe is not: the script extender cannot be started, "
	     "and without it the plugin never loads"},
	};
	for (const auto& c : cases) {
		GameFolder game;
		game.write_exe(c.runtime == REL::Runtime::VR ? "SkyrimVR.exe" : "SkyrimSE.exe",
		               exe_version(c.game.to_string(".")));
		for (const auto& file : c.files) {
			// Two bytes are enough, as the script extender is judged by the names of its files and
			// not by their content.
			game.write(file, std::string_view{"MZ"});
		}
		EXPECT_EQ(lines_about(check(game), "script extender"), std::vector<std::string>{c.line}) << c.what;
	}
}

TEST(CheckFolder, AFileThatIsNotTheGameIsSaidToBeNone)
{
	struct Case
	{
		const char* what;
		std::string name;
		PeOptions options;
		std::string says;
	};
	// The plugin's file is a DLL as well, so the general answer for a library would fit it too.
	// The test expects the more precise one.
	PeOptions plugin = exe_version("0.2.0.0");
	plugin.dll = true;
	plugin.internal_name = std::string{plugin_name};
	PeOptions library = exe_version("1.0.0.0");
	library.dll = true;
	// The launcher and the loader are ordinary programs with a readable version, so neither the
	// DLL mark nor the version can give them away; the names differ from the game's.
	const std::vector<Case> cases{
	    {"the plugin", std::string{plugin_name} + ".dll", plugin,
	     std::string{plugin_name} + ".dll is " + std::string{plugin_name} + "'s own file, not the game's executable"},
	    {"a library", "steam_api64.dll", library,
	     "steam_api64.dll is a library (its header marks it a DLL), not the game's executable"},
	    {"the launcher", "SkyrimSELauncher.exe", exe_version("1.0.0.0"),
	     "SkyrimSELauncher.exe is the game's launcher, not the game's executable"},
	    {"the loader", "skse64_loader.exe", exe_version("0.2.2.6"),
	     "skse64_loader.exe is the script extender's loader, not the game's executable"},
	};
	for (const auto& c : cases) {
		GameFolder game;
		game.write_exe(c.name, c.options);
		const auto report = run_check({game.path(), c.name, {}});
		EXPECT_EQ(lines_about(report, "executable"), std::vector<std::string>{"problem: " + c.says}) << c.what;
		// Every one of these files has a valid ProductVersion. Judging it would report a runtime
		// for something that is not the game.
		EXPECT_FALSE(find(report, "runtime")) << c.what << ": no version judged";
	}
}

TEST(CheckFolder, BothExecutablesInOneFolderAreNamed)
{
	GameFolder game;
	game.write_exe("SkyrimSE.exe", exe_version("1.5.97.0"));
	game.write_exe("SkyrimVR.exe", exe_version("1.4.15.0"));
	// No name is passed, so the checker chooses SkyrimVR.exe and adds the note about the other
	// file after the line about its own choice.
	const auto report = check(game);
	EXPECT_EQ(lines_about(report, "executable").back(),
	          "note: SkyrimSE.exe is here as well; this checks SkyrimVR.exe, which the plugin looks for first");
	// And the other is checked on request, without the renamed executable's note.
	const auto se = run_check({game.path(), "SkyrimSE.exe", {}});
	EXPECT_EQ(lines_about(se, "executable"),
	          std::vector<std::string>{"ok: SkyrimSE.exe, ProductVersion 1.5.97.0 (read as 1.5.97.0)"});
}

TEST(CheckFolder, EveryProblemSaysWhatToDo)
{
	GameFolder game;
	// The executable is the only file, so the report has several problems to go through: the
	// script extender, the address library and the plugin file are all missing.
	game.write_exe("SkyrimSE.exe", exe_version("1.6.640.0"));
	const auto report = check(game);
	EXPECT_FALSE(report.would_start());
	for (const auto& finding : report.findings) {
		// Notes and ok lines may have an empty remedy; a problem may not, because the user could
		// not act on it.
		if (finding.severity == Severity::problem) {
			EXPECT_FALSE(finding.remedy.empty()) << finding.subject << ": " << finding.text;
		}
	}
	// The folder's own line comes first even when the start would fail, so a reader sees at once
	// which folder was checked.
	EXPECT_EQ(report.findings.front().subject, "game folder");
}
