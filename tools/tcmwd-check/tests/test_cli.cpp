/*
 * Runs the checker's command line inside the test process and compares exit codes and the text on
 * both streams, mostly word for word. The usual path builds a game folder on disk, hands its name
 * to run_cli through the cli helper and looks at the Run that comes back. No test uses another's
 * folder, but later steps of a test may alter its own, so the order within a test counts. Where
 * the games installed on the computer or the checker's own folder would matter, a test calls
 * run_cli itself with a fourth argument that replaces them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFolder.h"
#include "base/CommandLine.h"
#include "cli/Cli.h"
#include "log/LogExitCodes.h"

using tcmwd::check::exit_log_problem;
using tcmwd::check::exit_logs_read;
using tcmwd::check::exit_usage;
using tcmwd::check::exit_would_not_start;
using tcmwd::check::exit_would_start;
using tcmwd::check::run_cli;
using tcmwd::check::test::GameFolder;

namespace
{
#ifdef _WIN32
	// The expected usage text is spelled out here rather than taken from the program, so a change
	// to it has to be made in both places. Windows has a text of its own because --no-wait appears
	// only there.
	constexpr std::string_view usage = "usage: tcmwd-check [--json] [--no-wait] [--exe NAME] [--profile NAME]\n"
	                                   "                   [GAME_FOLDER]\n"
	                                   "       tcmwd-check --log [--follow] [--json] [--html FILE] [--no-wait]\n"
	                                   "                         [GAME_FOLDER]\n"
	                                   "       tcmwd-check --log-file FILE [--follow | --compare OLD_FILE] [--json]\n"
	                                   "                         [--html FILE] [--no-wait]\n";
#else
	constexpr std::string_view usage = "usage: tcmwd-check [--json] [--exe NAME] [--profile NAME] [GAME_FOLDER]\n"
	                                   "       tcmwd-check --log [--follow] [--json] [--html FILE] [GAME_FOLDER]\n"
	                                   "       tcmwd-check --log-file FILE [--follow | --compare OLD_FILE] [--json]\n"
	                                   "                         [--html FILE]\n";
#endif

	// What one run leaves behind. The two streams are kept apart because tests have to show that a
	// message went to one and not the other: with --json, a note on the output stream would break
	// the parse.
	struct Run
	{
		int code;
		std::string out;
		std::string err;
	};

	// Puts string streams in the place of the console. Only three arguments are passed, so
	// run_cli's default for the fourth applies.
	Run cli(std::vector<std::string> a_args)
	{
		std::ostringstream out;
		std::ostringstream err;
		const int code = run_cli(a_args, out, err);
		return {code, out.str(), err.str()};
	}

	// Gives a path as the UTF-8 bytes the command line takes. In C++20 u8string returns a string
	// of char8_t, which does not convert to std::string, so the bytes are copied one by one. Under
	// Linux a name that is not valid UTF-8 passes through unchanged, which the test of such a
	// folder name relies on.
	std::string path_arg(const std::filesystem::path& a_path)
	{
		const auto text = a_path.u8string();
		return {text.begin(), text.end()};
	}

	void make_startable(const GameFolder& a_game)
	{
		a_game.install_game(REL::Runtime::SE, {1, 5, 97, 0});
		a_game.write_plugin_library(REL::Runtime::SE, {1, 5, 97, 0});
	}

#ifdef _WIN32
	constexpr char separator = '\\';
#else
	constexpr char separator = '/';
#endif

	// A name as the player types it: the system's separators, where '/' stands for one.
	std::string typed(const std::filesystem::path& a_folder, std::string a_rest)
	{
		// Only the rest is rewritten; the folder is in the system's form already. Under Windows a
		// rest of Data/SKSE becomes Data\SKSE. An empty rest gives the folder with one trailing
		// separator.
		std::replace(a_rest.begin(), a_rest.end(), '/', separator);
		return path_arg(a_folder) + separator + a_rest;
	}

	// The report without its first line, which says how the folder was chosen.
	std::string verdicts(const std::string& a_out)
	{
		// If there is no line feed, find gives npos and npos + 1 wraps to 0, so the whole text
		// comes back and a failed comparison shows all of it.
		return a_out.substr(a_out.find('\n') + 1);
	}
} // namespace

// Asking for help is a success and shares code 0 with a plugin that would start. The name and
// version expected from --version come from the build's definitions, so a new release needs no
// change here.
TEST(CheckCommandLine, HelpAndVersionSucceed)
{
	const auto help = cli({"--help"});
	EXPECT_EQ(help.code, exit_would_start);
	EXPECT_TRUE(help.out.starts_with(usage));
	EXPECT_NE(help.out.find("Exit code: 0 the plugin would start with all its patches, 1 any problem (it\nwould "
	                        "not start or would leave patches alone, no game was found, or the report\ncould not be "
	                        "written), 2 wrong usage."),
	          std::string::npos);
	// Every line fits a console 80 columns wide.
	std::size_t start = 0;
	while (start < help.out.size()) {
		// The length leaves out the line feed itself, so a line of exactly 80 characters passes.
		const auto end = help.out.find('\n', start);
		EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
		start = end + 1;
	}
#ifndef _WIN32
	// Under Linux there is no registry, no Explorer and no window to keep open.
	for (const std::string word : {"registry", "Explorer", "wait"}) {
		EXPECT_EQ(help.out.find(word), std::string::npos) << word;
	}
#endif
	EXPECT_EQ(cli({"-h"}).out, help.out);
	EXPECT_EQ(cli({"--version"}).out,
	          std::string{"tcmwd-check for "} + TCMWD_PLUGIN_NAME + " " + TCMWD_PLUGIN_VERSION + "\n");
}

// Wrong usage has to stand apart from a problem found in a game: it has a code of its own, the
// message and the usage text go to the error stream, and the output stream stays empty.
TEST(CheckCommandLine, WrongUsageExitsWithTwo)
{
	GameFolder game;
	const auto folder = path_arg(game.path());
	struct Case
	{
		std::vector<std::string> args;
		std::string message;
	};
	// Several rows give an option twice in two spellings, such as --log-file a.log and
	// --log-file=b.log, which have to count as the same option. An unknown option is named without
	// its value (--frob=x is reported as --frob), while --json=yes is quoted whole because the
	// value is what is wrong. The rows that name a folder too many use one that exists, so the
	// message is about the number of names.
	const std::vector<Case> cases{
	    {{"--frobnicate"}, "tcmwd-check: unknown option --frobnicate\n"},
	    {{folder, folder},
	     "tcmwd-check: two names are given (" + folder + " and " + folder +
	         ") where one is taken: name one game folder, or one log file\n"},
	    {{"--log-file", "a.log", "--log-file=b.log"},
	     "tcmwd-check: --log-file is given twice (a.log and b.log): give it once\n"},
	    {{"--html=a.html", "--log", "--html", "b.html"},
	     "tcmwd-check: --html is given twice (a.html and b.html): give it once\n"},
	    {{"--exe", "A.exe", "--exe=B.exe"}, "tcmwd-check: --exe is given twice (A.exe and B.exe): give it once\n"},
	    {{"--json=yes"}, "tcmwd-check: --json takes no value (--json=yes)\n"},
	    {{"--log-file="}, "tcmwd-check: --log-file needs a file name\n"},
	    {{"--frob=x"}, "tcmwd-check: unknown option --frob\n"},
	    // A name's line feed cannot start a line of its own.
	    {{"--exe", "A\n[ok] plugin: would start", "--exe", "B"},
	     "tcmwd-check: --exe is given twice (A\xe2\x90\x8a[ok] plugin: would start and B): give it once\n"},
	    {{"--exe"}, "tcmwd-check: --exe needs the executable's file name\n"},
	    {{"--log-file"}, "tcmwd-check: --log-file needs a file name\n"},
	    {{"--log", "--html", ""}, "tcmwd-check: --html needs a file name\n"},
	    {{"--log-file", "x.log", folder}, "tcmwd-check: name either a game folder or --log-file, not both\n"},
	    {{"--compare"}, "tcmwd-check: --compare needs a file name\n"},
	    {{"--log-file", "new.log", "--compare", "a.log", "--compare=b.log"},
	     "tcmwd-check: --compare is given twice (a.log and b.log): give it once\n"},
	    {{"--log-file", "new.log", "--compare", "old.log", "--follow"},
	     "tcmwd-check: --follow compares each run with the one before it already: give --follow or --compare, "
	     "not both\n"},
	    {{"--log", "--compare", "old.log"},
	     "tcmwd-check: --compare needs the new run's log: --log-file FILE --compare OLD_FILE\n"},
	    {{path_arg(game.path() / "no such folder")},
	     "tcmwd-check: " + path_arg(game.path() / "no such folder") + " is not a folder\n"},
	};
	for (const auto& c : cases) {
		const auto run = cli(c.args);
		EXPECT_EQ(run.code, exit_usage) << c.message;
		// Compares the whole stream. In the row with a line feed in a name the message shows
		// U+240A (bytes E2 90 8A) in its place, so the text after it cannot pass for a verdict.
		EXPECT_EQ(run.err, c.message + std::string{usage});
		EXPECT_EQ(run.out, "");
	}
}

// Goes from a folder with nothing in it to one with everything in it, and ties the exit code to
// the verdict line at both ends.
TEST(CheckCommandLine, ExitCodeSaysWhetherThePluginWouldStart)
{
	GameFolder empty;
	const auto fails = cli({path_arg(empty.path())});
	EXPECT_EQ(fails.code, exit_would_not_start);
	EXPECT_NE(fails.out.find("[problem] plugin: would not start"), std::string::npos) << fails.out;

	GameFolder game;
	make_startable(game);
	const auto starts = cli({path_arg(game.path())});
	EXPECT_EQ(starts.code, exit_would_start) << starts.out;
	EXPECT_NE(starts.out.find("[ok] plugin: would start\n"), std::string::npos) << starts.out;
	EXPECT_EQ(starts.err, "");

	// Naming the executable itself checks its folder.
	const auto exe = cli({path_arg(game.path() / "SkyrimSE.exe")}).out;
	EXPECT_TRUE(exe.starts_with("[ok] game folder: " + path_arg(game.path()) +
	                            " (the folder of the executable named on the command line)\n"))
	    << exe;
	// From the first line feed on, both reports must be the same: only the first line may tell how
	// the folder was chosen.
	EXPECT_EQ(exe.substr(exe.find('\n')), starts.out.substr(starts.out.find('\n')));
}

TEST(CheckCommandLine, JsonForTools)
{
	GameFolder game;
	make_startable(game);
	const auto run = cli({"--json", path_arg(game.path())});
	EXPECT_EQ(run.code, exit_would_start);
	// ordered_json keeps the keys as they stand in the text. Plain json would sort them by name,
	// and the order could not be compared.
	const auto json = nlohmann::ordered_json::parse(run.out);
	std::vector<std::string> keys;
	for (const auto& item : json.items()) {
		keys.push_back(item.key());
	}
	EXPECT_EQ(keys, (std::vector<std::string>{"folder", "chosen_by", "executable", "product_version", "version",
	                                          "runtime", "script_extender", "address_library", "installed",
	                                          "plugin_file", "misplaced", "archives", "would_start", "code_fits",
	                                          "game_code", "log_file", "proton_log_file", "manager", "findings"}));
	EXPECT_EQ(json["executable"], "SkyrimSE.exe");
	// Comparing the whole object also catches a key that is added or dropped. mod and hides have
	// to be there even when there is nothing to say, as null and as an empty array.
	EXPECT_EQ(json["plugin_file"], (nlohmann::ordered_json{{"status", "ok"},
	                                                       {"version", TCMWD_PLUGIN_VERSION},
	                                                       {"mod", nullptr},
	                                                       {"hides", nlohmann::ordered_json::array()}}));
	EXPECT_EQ(json["version"], "1.5.97.0");
	EXPECT_EQ(json["runtime"], "SE");
	EXPECT_EQ(json["address_library"]["file"], "Data/SKSE/Plugins/version-1-5-97-0.bin");
	EXPECT_EQ(json["address_library"]["status"], "ok");
	EXPECT_EQ(json["address_library"]["ids_checked"], 16);
	EXPECT_EQ(json["script_extender"]["runtime_library"], "skse64_1_5_97.dll");
	EXPECT_EQ(json["installed"], true);
	EXPECT_EQ(json["would_start"], true);

	// Writes the address library again without id 56768. The file is there, but an id needed at
	// start-up is not, so would_start turns false. This time the folder stands ahead of --json: an
	// option may follow a name.
	game.write_plugin_library(REL::Runtime::SE, {1, 5, 97, 0}, {56768});
	const auto missing = nlohmann::json::parse(cli({path_arg(game.path()), "--json"}).out);
	ASSERT_EQ(missing["address_library"]["missing_ids"].size(), 1u);
	EXPECT_EQ(missing["address_library"]["missing_ids"][0]["id"], 56768);
	EXPECT_EQ(missing["address_library"]["missing_ids"][0]["needed_at"], "start-up");
	EXPECT_EQ(missing["would_start"], false);
}

TEST(CheckCommandLine, JsonEscapesTextFromFiles)
{
	GameFolder game;
	tcmwd::check::test::PeOptions options;
	// A quotation mark and a backslash have to be escaped in JSON. Written as they are, they would
	// end the string early or begin a false escape, and parse would throw. Getting the same text
	// back shows that each was escaped once and not twice. The exit code is not compared, as the
	// folder holds only the executable.
	options.product_version = "1.\"5\\.97";
	game.write_exe("SkyrimSE.exe", options);
	const auto run = cli({"--json", path_arg(game.path())});
	EXPECT_EQ(nlohmann::json::parse(run.out)["product_version"], "1.\"5\\.97") << run.out;
}

// Takes just the plugin's library out of a game that would start, which is why the verdict can say
// that everything else is in place.
TEST(CheckCommandLine, APluginNotInstalledIsNoStart)
{
	GameFolder game;
	make_startable(game);
	std::filesystem::remove(game.path() / "Data/SKSE/Plugins" / (std::string{TCMWD_PLUGIN_NAME} + ".dll"));
	const auto run = cli({path_arg(game.path())});
	EXPECT_EQ(run.code, exit_would_not_start);
	EXPECT_NE(run.out.find("[problem] plugin file: not installed: the game would run without the plugin"),
	          std::string::npos)
	    << run.out;
	EXPECT_NE(run.out.find("run tcmwd-check from inside the mod manager"), std::string::npos);
	EXPECT_NE(run.out.find("[problem] plugin: would not start: it is not installed; everything else is in place, "
	                       "so once installed it would start. To fix: "),
	          std::string::npos)
	    << run.out;
	const auto json = nlohmann::json::parse(cli({"--json", path_arg(game.path())}).out);
	EXPECT_EQ(json["installed"], false);
	EXPECT_EQ(json["would_start"], false);
}

TEST(CheckCommandLine, AFolderInsideTheGameLeadsToTheGame)
{
	GameFolder game;
	make_startable(game);
	const auto folder = path_arg(game.path());
	struct Case
	{
		std::string inside;
		std::string above;
	};
	// The report for the game's own folder is the yardstick: naming a folder inside it may change
	// the first line and nothing after it.
	const auto plain = cli({folder});
	for (const auto& c : std::vector<Case>{{"Data", "1 level"},
	                                       {"Data/SKSE", "2 levels"},
	                                       {"Data/SKSE/Plugins", "3 levels"},
	                                       // As tab completion and typing leave them: the plain folder's levels.
	                                       {"Data/", "1 level"},
	                                       {"Data/SKSE/Plugins/", "3 levels"},
	                                       {"Data//SKSE/", "2 levels"},
	                                       {"Data/SKSE/Plugins/.", "3 levels"},
	                                       {"Data/SKSE/Plugins/../Plugins/", "3 levels"},
	                                       {"Data/SKSE/Plugins/../", "2 levels"}}) {
		// The first line repeats the name as typed, with its doubled or trailing separators, but
		// the levels are counted on the path it stands for: Data/SKSE/Plugins/../ means Data/SKSE,
		// which is 2 levels below the game.
		const auto named = typed(game.path(), c.inside);
		const auto run = cli({named});
		EXPECT_EQ(run.code, exit_would_start) << c.inside << "\n" << run.out;
		EXPECT_TRUE(run.out.starts_with("[ok] game folder: " + folder + " (" + c.above +
		                                " above the folder named on the command line, " + named +
		                                ", which holds no game executable)\n"))
		    << run.out;
		EXPECT_EQ(verdicts(run.out), verdicts(plain.out)) << c.inside;
		// Beside the checker, where players drop it, with nothing named.
		std::ostringstream out;
		std::ostringstream err;
		// The same folder now plays the checker's own, and there are no arguments. The empty
		// SearchPlaces keeps the games installed on this computer out of the result, so the game
		// can only be found by climbing from that folder.
		const auto own = run_cli(std::vector<std::string>{}, out, err,
		                         {[] { return tcmwd::check::SearchPlaces{}; }, game.path() / c.inside});
		EXPECT_EQ(own, exit_would_start) << out.str();
		EXPECT_NE(out.str().find("above tcmwd-check's own folder"), std::string::npos) << out.str();
	}
	// The game's folder itself, with its separator.
	const auto direct = cli({typed(game.path(), "")});
	// Here the first line is compared as well: a trailing separator must leave no trace in the
	// report.
	EXPECT_EQ(direct.out, plain.out);
}

TEST(CheckCommandLine, ANamedFileStandsForItsFolder)
{
	GameFolder game;
	make_startable(game);
	const auto folder = path_arg(game.path());
	const auto plain = cli({folder});
	// The comparisons below lean on this report, so the test stops here if the game does not pass.
	ASSERT_EQ(plain.code, exit_would_start) << plain.out;

	// The plugin's own file, dropped onto the checker: the game three levels above its folder.
	const auto dll = typed(game.path(), std::string{"Data/SKSE/Plugins/"} + TCMWD_PLUGIN_NAME + ".dll");
	const auto fromDll = cli({dll});
	EXPECT_EQ(fromDll.code, exit_would_start) << fromDll.out;
	EXPECT_TRUE(fromDll.out.starts_with("[ok] game folder: " + folder +
	                                    " (3 levels above the folder of the file named on the command line, " + dll +
	                                    ", which holds no game executable)\n"))
	    << fromDll.out;
	EXPECT_EQ(verdicts(fromDll.out), verdicts(plain.out));

	// The script extender's loader is an .exe too, but not the game's: its folder is checked.
	const auto fromLoader = cli({typed(game.path(), "skse64_loader.exe")});
	EXPECT_EQ(fromLoader.code, exit_would_start) << fromLoader.out;
	EXPECT_TRUE(fromLoader.out.starts_with("[ok] game folder: " + folder +
	                                       " (the folder of the file named on the command line)\n"))
	    << fromLoader.out;
	EXPECT_EQ(verdicts(fromLoader.out), verdicts(plain.out));
	// Beside it, --exe names the executable to check.
	const auto withExe = cli({"--exe", "SkyrimSE.exe", typed(game.path(), "skse64_loader.exe")});
	// The loader is no game executable, so it does not compete with --exe. For the game's own
	// executable the same pair is turned down further on.
	EXPECT_EQ(withExe.code, exit_would_start) << withExe.out;
	EXPECT_EQ(verdicts(withExe.out), verdicts(plain.out));

	// The game's executable, whatever its letter case, is the one checked; naming another beside it is wrong.
	std::filesystem::rename(game.path() / "SkyrimSE.exe", game.path() / "skyrimse.EXE");
	// The rename comes last because from here on the reports name skyrimse.EXE and no longer match
	// the yardstick.
	const auto exe = cli({typed(game.path(), "skyrimse.EXE")});
	EXPECT_TRUE(exe.out.starts_with("[ok] game folder: " + folder +
	                                " (the folder of the executable named on the command line)\n[ok] executable: "
	                                "skyrimse.EXE, "))
	    << exe.out;
	// SkyrimVR.exe is not in this folder, yet the answer is wrong usage and not a missing file:
	// the conflict lies in the arguments.
	const auto both = cli({"--exe", "SkyrimVR.exe", typed(game.path(), "skyrimse.EXE")});
	EXPECT_EQ(both.code, exit_usage);
	EXPECT_TRUE(both.err.starts_with("tcmwd-check: name either the executable or --exe, not both\n")) << both.err;
}

// A player may name a Steam library at any of three depths, and each has to lead to the games in
// steamapps/common. The first line words each depth differently, so it shows where the checker
// looked. Only the executables are there, without the plugin, so both games fail and the run ends
// with exit_would_not_start.
TEST(CheckCommandLine, ASteamLibraryIsLookedIntoAtItsCommonFolder)
{
	GameFolder library;
	const auto installFolder = library.path() / "steamapps" / "common";
	tcmwd::check::test::PeOptions se;
	se.product_version = "1.5.97.0";
	library.write_exe("steamapps/common/Skyrim Special Edition/SkyrimSE.exe", se);
	library.write_exe("steamapps/common/Skyrim VR/SkyrimVR.exe", se);
	struct Case
	{
		std::string named;
		std::string found_by;
	};
	const auto steamapps = typed(library.path(), "steamapps");
	const auto common = typed(library.path(), "steamapps/common/");
	const auto root = path_arg(library.path());
	for (const auto& c : std::vector<Case>{
	         {common, "in the folder named on the command line, " + common + ", a Steam library's common folder"},
	         {steamapps, "in the common folder of the folder named on the command line, " + steamapps +
	                         ", a Steam library's steamapps folder"},
	         {steamapps + separator, "in the common folder of the folder named on the command line, " + steamapps +
	                                     separator + ", a Steam library's steamapps folder"},
	         {root, "in steamapps/common of the folder named on the command line, " + root + ", a Steam library"}}) {
		// The row of steamapps with a trailing separator must find the same folder, while the
		// report repeats the name with that separator.
		const auto run = cli({c.named});
		EXPECT_EQ(run.code, exit_would_not_start);
		EXPECT_NE(run.out.find("Game 1 of 2:\n[ok] game folder: " + path_arg(installFolder / "Skyrim Special Edition") +
		                       " (" + c.found_by + ")\n"),
		          std::string::npos)
		    << run.out;
		EXPECT_NE(run.out.find("Game 2 of 2:\n[ok] game folder: " + path_arg(installFolder / "Skyrim VR")),
		          std::string::npos)
		    << run.out;
		EXPECT_TRUE(run.out.ends_with("\n2 games: 0 would start, 2 would not\n")) << run.out;
	}
}

// A mod's folder looks like the inside of Data, but climbing from it reaches no game. The checker
// has to say so and turn to the installed games, which this test supplies itself.
TEST(CheckCommandLine, AModsFolderIsSaidToBeOneAndTheInstalledGamesAreChecked)
{
	GameFolder manager;
	const auto mod = manager.path() / "mods" / "TandemCueMenderWrightlyDoven";
	manager.write(std::string{"mods/TandemCueMenderWrightlyDoven/SKSE/Plugins/"} + TCMWD_PLUGIN_NAME + ".dll",
	              std::string_view{"MZ"});
	GameFolder game;
	make_startable(game);
	// Stands in for the search for installed games and hands over the one built above, as if the
	// registry had named it. It holds game by reference, so it must not outlive the test.
	const auto places = [&] {
		tcmwd::check::SearchPlaces found;
		found.game_folders.push_back({"the registry", game.path()});
		return found;
	};
	// Runs with a search of the test's choosing and with no folder of the checker's own, so the
	// result does not depend on the computer. places is wrapped in std::function to give both
	// branches of the choice one type.
	const auto run_in =
	    [&](const std::vector<std::string>& a_args, bool a_games) -> ::
	                                                                  Run {
		                                                                  std::ostringstream out;
		                                                                  std::ostringstream err;
		                                                                  const auto code =
		    run_cli(a_args, out, err, {a_games ? std::function{places} : [] { return tcmwd::check::SearchPlaces{}; },
		                               std::nullopt});
		                                                                  // The leading colons are needed: inside a test body
		                                                                  // plain Run finds the member function of
		                                                                  // testing::Test and not the struct above.
		                                                                  return ::Run{code, out.str(), err.str()};
	                                                                  };
	const std::string says = ", as a mod manager keeps it: it holds SKSE/Plugins/" + std::string{TCMWD_PLUGIN_NAME} +
	                         ".dll and no game lies above it; the game sees it only through the mod manager, so "
	                         "tcmwd-check checks the games installed on this computer instead\n";
	const auto named = typed(mod, "");
	const auto run = run_in({named}, true);
	EXPECT_EQ(run.code, exit_would_start) << run.out;
	EXPECT_TRUE(run.out.starts_with("[note] game folder: " + named + " is a mod's folder" + says +
	                                "Game 1 of 1:\n[ok] game folder: "))
	    << run.out;
	EXPECT_NE(run.out.find("[ok] plugin: would start\n"), std::string::npos) << run.out;

	// Its plugins folder lies in it; with --json the words go to the error stream.
	const auto inside = typed(mod, "SKSE/Plugins");
	const auto json = run_in({"--json", inside}, true);
	// A note on the output stream would make the JSON unreadable, so it moves to the error stream
	// with the same wording.
	EXPECT_EQ(json.err, "[note] game folder: " + inside + " lies in a mod's folder, " + path_arg(mod) + says);
	EXPECT_EQ(nlohmann::json::parse(json.out).size(), 1u);

	// If the search finds no game either, there is nothing left to check: the note becomes a
	// problem and the run fails.
	const auto none = run_in({named}, false);
	EXPECT_EQ(none.code, exit_would_not_start);
	EXPECT_NE(none.out.find("[problem] game folder: no game found: " + named +
	                        " is a mod's folder, and no game is installed where tcmwd-check looked:\n"),
	          std::string::npos)
	    << none.out;
}

TEST(CheckCommandLine, ALibrarysInstallFolderChecksTheGamesInItAndSumsThemUp)
{
	GameFolder library;
	const auto installFolder = library.path() / "steamapps" / "common";
	std::filesystem::create_directories(installFolder / "Skyrim Special Edition");
	std::filesystem::create_directories(installFolder / "Skyrim VR");
	// A folder without a game's executable. If it were counted, the sum below would speak of 3
	// games.
	std::filesystem::create_directories(installFolder / "Another Game");
	tcmwd::check::test::PeOptions se;
	se.product_version = "1.5.97.0";
	library.write_exe("steamapps/common/Skyrim Special Edition/SkyrimSE.exe", se);
	library.write_exe("steamapps/common/Skyrim VR/SkyrimVR.exe", se);
	const auto run = cli({path_arg(installFolder)});
	EXPECT_EQ(run.code, exit_would_not_start);
	EXPECT_NE(run.out.find("Game 1 of 2:\n[ok] game folder: " + path_arg(installFolder / "Skyrim Special Edition") +
	                       " (in the folder named on the command line, " + path_arg(installFolder) +
	                       ", a Steam library's common folder)"),
	          std::string::npos)
	    << run.out;
	EXPECT_TRUE(run.out.ends_with("\n2 games: 0 would start, 2 would not\n")) << run.out;
	// For a folder of games the JSON is an array with one entry for each game.
	EXPECT_EQ(nlohmann::json::parse(cli({"--json", path_arg(installFolder)}).out).size(), 2u);
}

TEST(CheckCommandLine, ArgumentsPlayersTypeByMistake)
{
	GameFolder game;
	make_startable(game);
	// An empty argument is not the same as no argument: it is wrong usage and starts no search.
	const auto empty = cli({""});
	EXPECT_EQ(empty.code, exit_usage);
	EXPECT_TRUE(empty.err.starts_with("tcmwd-check: the game folder's name is empty (\"\")")) << empty.err;
	// "--" ends the options: what follows is a folder, even one that starts with a dash.
	EXPECT_EQ(cli({"--", path_arg(game.path())}).code, exit_would_start);
	// After the two dashes --json is no option any more but a name, so the complaint is that no
	// such folder exists.
	const auto dashed = cli({"--", "--json"});
	EXPECT_EQ(dashed.code, exit_usage);
	EXPECT_TRUE(dashed.err.starts_with("tcmwd-check: --json is not a folder")) << dashed.err;
}

#ifndef _WIN32
// Linux file names are bytes and need not be UTF-8, while JSON text must be. So the report gives
// the name twice: folder to read, folder_hex to get the exact bytes back.
TEST(CheckCommandLine, AFolderNameThatIsNotTextStillGivesJson)
{
	GameFolder game;
	const auto folder = game.path() / std::string{"Skyrim \xff\xfe"};
	std::filesystem::create_directories(folder);
	const auto run = cli({"--json", path_arg(folder)});
	const auto json = nlohmann::json::parse(run.out);
	// Two digits stand for one byte, so the last four are the bytes FF and FE.
	EXPECT_EQ(json["folder_hex"].get<std::string>().substr(json["folder_hex"].get<std::string>().size() - 4), "fffe");
	// Neither byte can occur in UTF-8. Each is replaced by a U+FFFD of its own (EF BF BD), hence
	// two of them.
	EXPECT_TRUE(json["folder"].get<std::string>().ends_with("Skyrim \xef\xbf\xbd\xef\xbf\xbd"));
}
#endif

// Windows reads a backslash before a quotation mark as an escape, so a folder quoted with a
// trailing backslash loses its closing quote and swallows the arguments after it.
// mend_quoted_backslash turns such a mark back into the backslash and splits off what follows. It
// is called directly, so the test runs on every system.
TEST(CheckCommandLine, AQuotedTrailingBackslashEndsTheFolder)
{
	using tcmwd::check::mend_quoted_backslash;
	struct Case
	{
		std::vector<std::string> given;
		std::vector<std::string> meant;
	};
	// In the second row one argument goes in and two come out. In the third the double blank must
	// not yield an empty argument. The fourth holds two marks and gives two folders. The last has
	// no mark and comes back unchanged.
	const std::vector<Case> cases{
	    {{"C:\\Games\\Skyrim Special Edition\""}, {"C:\\Games\\Skyrim Special Edition\\"}},
	    {{"C:\\Games\\Skyrim\" --json"}, {"C:\\Games\\Skyrim\\", "--json"}},
	    {{"--json", "C:\\A\" --no-wait  --exe Game.exe"}, {"--json", "C:\\A\\", "--no-wait", "--exe", "Game.exe"}},
	    {{"C:\\A\" D:\\B\""}, {"C:\\A\\", "D:\\B\\"}},
	    {{"C:\\Games\\Skyrim"}, {"C:\\Games\\Skyrim"}},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(mend_quoted_backslash(c.given), c.meant) << c.given.back();
	}
}

// A .log file named alone (as when it is dropped onto the program) is read as the plugin's log.
TEST(CheckCommandLine, ALogFileNamedAloneIsRead)
{
	// The name is fixed, so the folder may be left over from an earlier run: create_directories
	// accepts that, and both logs are written anew.
	const auto dir = std::filesystem::temp_directory_path() / "tcmwd-check-cli-log";
	std::filesystem::create_directories(dir);
	const auto log = dir / "TandemCueMenderWrightlyDoven.log";
	{
		// The inner block closes the file before the checker opens it; until then lines could
		// still sit in the stream's buffer. Binary mode keeps the line ends as written, CR LF, on
		// every system.
		std::ofstream file{log, std::ios::binary};
		file << "[2026-12-31 07:25:20.274] [info] [264] TandemCueMenderWrightlyDoven v0-2-0-0\r\n"
		        "[2026-12-31 07:25:20.275] [info] [264]     == fixing up sync clip triggers in Clip, prefix \"NPC\" "
		        "==\r\n"
		        "[2026-12-31 07:25:20.275] [info] [264]     NPCAttack -> Attack\r\n"
		        "[2026-12-31 07:25:20.275] [info] [264]     == done ==\r\n";
	}
	const auto run = cli({path_arg(log)});
	EXPECT_EQ(run.code, exit_logs_read) << run.err;
	// The log has one block for the clip and no line about its activation, hence 1 and 0.
	EXPECT_NE(run.out.find("Clip Clip, prefix \"NPC\": prepared 1 time, activated 0 times\n"), std::string::npos)
	    << run.out;
	EXPECT_NE(run.out.find("    NPCAttack -> Attack (1 time)\n"), std::string::npos) << run.out;

	// Every option that takes a value takes it after "=" too.
	const auto joined = cli({"--log-file=" + path_arg(log)});
	EXPECT_EQ(joined.code, exit_logs_read) << joined.err;
	EXPECT_EQ(joined.out, run.out);

	const auto other = dir / "notes.log";
	// The unnamed stream closes at the end of the statement, so the text is on disk for the next
	// run. A name that ends in .log is not enough: the contents have to be the plugin's.
	std::ofstream{other, std::ios::binary} << "just some notes\n";
	const auto foreign = cli({"--log-file", path_arg(other)});
	EXPECT_EQ(foreign.code, exit_log_problem);
	EXPECT_NE(foreign.out.find("This is not a log of TandemCueMenderWrightlyDoven"), std::string::npos) << foreign.out;
	// With an error code remove_all does not throw, so a folder that cannot be cleared does not
	// fail the test.
	std::error_code ignored;
	std::filesystem::remove_all(dir, ignored);
}
