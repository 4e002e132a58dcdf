/*
 * Checks how installed games are found, from the text of Steam's files up to the finished command
 * line. The lower tests hand text straight to the parsers; the ones above them write a small Steam
 * tree into a GameFolder and pass its paths in as SearchPlaces, so the machine's own Steam is not
 * consulted. The command-line tests go one step further and wrap the places in a callback inside
 * Surroundings, which lets them see whether a search was made at all. Those that run the command
 * line use a fixture that moves the process's current folder, because that folder is looked at
 * before the places are.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "GameFolder.h"
#include "REL/GameNames.h"
#include "cli/Cli.h"
#include "games/GameSearch.h"
#include "games/KeyValues.h"
#include "games/Steam.h"

using namespace tcmwd::check;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::PeOptions;
using tcmwd::check::test::utf8;
using tcmwd::check::test::vdf_path;

namespace
{
	// Both arguments go between the quotes as they are, with no escaping, so a caller must keep
	// quotes and backslashes out of them.
	std::string manifest(std::string_view a_app, std::string_view a_dir)
	{
		return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::string{a_app} +
		       "\"\n\t\"name\"\t\t\"Skyrim\"\n\t\"installdir\"\t\t\"" + std::string{a_dir} + "\"\n}\n";
	}

	void install_game(const GameFolder& a_root, const std::string& a_library, std::string_view a_app,
	                  const std::string& a_dir, const std::string& a_exe = "SkyrimSE.exe")
	{
		a_root.write(a_library + "/steamapps/appmanifest_" + std::string{a_app} + ".acf", manifest(a_app, a_dir));
		PeOptions options;
		options.product_version = a_exe == "SkyrimVR.exe" ? "1.4.15.0" : "1.5.97.0";
		a_root.write_exe(a_library + "/steamapps/common/" + a_dir + "/" + a_exe, options);
	}

	// Keeps the order of the result, so comparing with a list checks the order of the games as
	// well as which were found.
	std::vector<std::string> folders(const SearchResult& a_result)
	{
		std::vector<std::string> out;
		for (const auto& game : a_result.games) {
			out.push_back(utf8(game.folder.filename()));
		}
		return out;
	}
} // namespace

TEST(SteamKeyValues, ReadsBlocksPairsEscapesAndComments)
{
	// After the compiler has undone its own escapes, the text holds C:\\Games\\Steam with doubled
	// backslashes but D:\Games with a single one. The words plain and word stand without quotes,
	// and the [$WIN32] condition after a value must not be taken for the next key.
	const auto top = parse_key_values("// written by Steam\n\"Outer\" { \"Path\" \"C:\\\\Games\\\\Steam\" "
	                                  "plain word \"Quote\" \"a \\\"b\\\"\" \"Lone\" \"D:\\Games\" "
	                                  "\"Inner\" { \"k\" \"v\" [$WIN32] } }");
	ASSERT_TRUE(top);
	ASSERT_EQ(top->size(), 1u);
	const auto& outer = top->front();
	EXPECT_TRUE(outer.block);
	// The key was written as Path and is asked for as path and PATH: lookup ignores letter case.
	// The assertion comes first because the next line follows the pointer.
	ASSERT_NE(outer.find("path"), nullptr);
	EXPECT_EQ(outer.find("PATH")->value, "C:\\Games\\Steam");
	EXPECT_EQ(outer.find("plain")->value, "word");
	EXPECT_EQ(outer.find("quote")->value, "a \"b\"");
	// A backslash that begins no escape is kept, so a path written with single backslashes
	// survives.
	EXPECT_EQ(outer.find("lone")->value, "D:\\Games");
	ASSERT_NE(outer.find("inner"), nullptr);
	EXPECT_EQ(outer.find("inner")->find("K")->value, "v");
	EXPECT_EQ(outer.find("missing"), nullptr);
}

TEST(SteamKeyValues, RefusesTextThatIsNotWellFormed)
{
	// In order: a block left open, a quote left open, a key without a value, a closing brace with
	// nothing open, a block without a key, and one closing brace too many.
	for (const std::string text : {"\"a\" {", "\"a\" \"b", "\"a\"", "}", "{ \"a\" \"b\" }", "\"a\" { } }"}) {
		EXPECT_FALSE(parse_key_values(text)) << text;
	}
	// The text is a key followed by 1000 opening braces and no closing one. It has to come back as
	// a refusal like the short cases above.
	EXPECT_FALSE(parse_key_values(std::string(1000, '{').insert(0, "\"a\" "))) << "nesting without end";
	// Empty text counts as well formed: the result is there, with nothing in it, which is
	// different from a refusal.
	EXPECT_TRUE(parse_key_values(""));
}

TEST(SteamLibraries, BothFormsOfTheLibraryList)
{
	struct Case
	{
		std::string name;
		std::string vdf;
		std::vector<std::string> expected;
	};
	// In the old form a numbered key holds the path itself, and keys such as ContentStatsID are no
	// libraries. In the new form the number opens a block with a path in it; the numeric key
	// 489830 inside apps lies deeper and must not be taken for a library. The damaged list gives
	// nothing, although its one path is complete, because the text as a whole does not parse. The
	// last has numbered paths under the wrong outer key.
	const std::vector<Case> cases{
	    {"old form",
	     "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n\t\"ContentStatsID\"\t\t\"-1\"\n"
	     "\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n\t\"2\"\t\t\"E:\\\\Games\\\\Steam\"\n}\n",
	     {"D:\\SteamLibrary", "E:\\Games\\Steam"}},
	    {"new form",
	     "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-1\"\n\t\"0\"\n\t{\n\t\t\"path\"\t\t"
	     "\"C:\\\\Program Files (x86)\\\\Steam\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"489830\"\t\t\"123\"\n\t\t}\n\t}\n"
	     "\t\"1\"\n\t{\n\t\t\"PATH\"\t\t\"/run/media/deck/sd/SteamLibrary\"\n\t}\n}\n",
	     {"C:\\Program Files (x86)\\Steam", "/run/media/deck/sd/SteamLibrary"}},
	    {"damaged", "\"libraryfolders\" { \"0\" { \"path\" \"C:\\\\x\" ", {}},
	    {"another file", "\"AppState\" { \"1\" \"C:\\\\x\" }", {}},
	};
	for (const auto& c : cases) {
		std::vector<std::string> found;
		for (const auto& folder : library_folders_in(c.vdf)) {
			found.push_back(folder);
		}
		EXPECT_EQ(found, c.expected) << c.name;
	}
}

TEST(SteamLibraries, TheManifestNamesTheGameFolder)
{
	EXPECT_EQ(install_dir_in(manifest("489830", "Skyrim Special Edition")), "Skyrim Special Edition");
	EXPECT_EQ(install_dir_in("\"appstate\" { \"INSTALLDIR\" \"Skyrim VR\" }"), "Skyrim VR");
	// An empty string stands for three things alike: no installdir, a block where its text should
	// be, and text that does not parse. A caller can't tell them apart from this result.
	EXPECT_EQ(install_dir_in("\"AppState\" { \"name\" \"Skyrim\" }"), "");
	EXPECT_EQ(install_dir_in("\"AppState\" { \"installdir\" { } }"), "");
	EXPECT_EQ(install_dir_in("not a manifest {"), "");
}

TEST(GameSearch, FindsTheGamesOfEveryLibraryOnce)
{
	GameFolder root;
	const auto second = root.path() / "SecondLibrary";
	// The list names Steam's own folder, a second library that no root mentions, and Card, which
	// is never created.
	root.write("Steam/steamapps/libraryfolders.vdf",
	           "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_path(root.path() / "Steam") +
	               "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_path(second) +
	               "\"\n\t}\n\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_path(root.path() / "Card") + "\"\n\t}\n}\n");
	install_game(root, "Steam", REL::game::se_steam_app, "Skyrim Special Edition");
	install_game(root, "SecondLibrary", REL::game::vr_steam_app, "SkyrimVR", "SkyrimVR.exe");
	// A manifest whose folder holds no game, and a stale hint, are passed over.
	root.write("Third/steamapps/appmanifest_489830.acf", manifest(REL::game::se_steam_app, "Gone"));

	SearchPlaces places;
	// The second root is the first one spelled with a trailing dot. It has to be recognised as the
	// same folder, so it adds neither a game nor a line to the places looked at.
	places.steam_roots = {{"Steam", root.path() / "Steam"},
	                      {"Steam again", root.path() / "Steam" / "."},
	                      {"Third", root.path() / "Third"},
	                      {"unset", std::nullopt}};
	// The first hint leads to a game that Steam's manifest has already given; the second names a
	// folder that does not exist.
	places.game_folders = {{"registry hint", root.path() / "Steam/steamapps/common/Skyrim Special Edition"},
	                       {"stale hint", root.path() / "Old Skyrim"}};
	const auto result = find_games(places);
	EXPECT_EQ(folders(result), (std::vector<std::string>{"Skyrim Special Edition", "SkyrimVR"}));
	// An assertion, since the next lines index into the list and must not run on a shorter one.
	ASSERT_EQ(result.games.size(), 2u);
	// The game keeps the description of the way it was found first, so the registry hint does not
	// appear here.
	EXPECT_EQ(result.games[0].found_by, "Steam, library " + utf8(root.path() / "Steam") + ", app 489830");
	EXPECT_EQ(result.games[1].found_by, "Steam, library " + utf8(second) + ", app 611670");
	// Only places that gave no game are listed, Steam roots before folder hints, each line
	// beginning with the label its place was given. The root called "Steam again" and the registry
	// hint are absent because what they lead to was already known.
	const std::vector<std::string> looked{
	    // An SD card's library that is not mounted is missing, not empty.
	    "Steam: library " + utf8(root.path() / "Card") +
	        " is missing (the folder does not exist: a drive or SD card that is not mounted?)",
	    "Third: library " + utf8(root.path() / "Third") + " (no Skyrim Special Edition or Skyrim VR installed there)",
	    "unset: not set",
	    "stale hint: " + utf8(root.path() / "Old Skyrim") + " (no SkyrimSE.exe or SkyrimVR.exe there)",
	};
	EXPECT_EQ(result.looked, looked);
}

TEST(GameSearch, ExecutablesAndFoldersAreFoundWhateverTheirLetterCase)
{
	GameFolder root;
	// The manifest gives the folder in small letters, while the disk has capitals in SteamApps,
	// Common and the folder's own name. On a file system that heeds letter case, joining the usual
	// names would find nothing here.
	root.write("Lib/SteamApps/appmanifest_489830.acf", manifest(REL::game::se_steam_app, "skyrim special edition"));
	root.write_exe("Lib/SteamApps/Common/Skyrim Special Edition/skyrimse.EXE");
	SearchPlaces places;
	places.steam_roots = {{"Steam", root.path() / "Lib"}};
	const auto result = find_games(places);
	ASSERT_EQ(result.games.size(), 1u) << (result.looked.empty() ? "" : result.looked.front());
	EXPECT_TRUE(holds_game_executable(result.games.front().folder));
	// A folder without the executable and a folder that is not there both answer false.
	EXPECT_FALSE(holds_game_executable(root.path() / "Lib"));
	EXPECT_FALSE(holds_game_executable(root.path() / "nowhere"));
}

TEST(GameSearch, SteamUnderTheHomeFolder)
{
	GameFolder home;
	install_game(home, ".local/share/Steam", REL::game::se_steam_app, "Skyrim Special Edition");
	install_game(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam", REL::game::vr_steam_app, "SkyrimVR",
	             "SkyrimVR.exe");
	// The same app id as the first install but another folder. Both are expected, so games are
	// told apart by where they lie, not by their id.
	install_game(home, "snap/steam/common/.local/share/Steam", REL::game::se_steam_app, "Snap Skyrim");
	// The error overloads keep a failure from throwing, as where the system does not let this user
	// make links. The expected list is the same with or without the link: .steam/steam leads to
	// the Steam folder already searched and must not give its game twice.
	std::error_code error;
	std::filesystem::create_directories(home.path() / ".steam", error);
	std::filesystem::create_directory_symlink(home.path() / ".local/share/Steam", home.path() / ".steam/steam", error);
	const auto result = find_games(home_places(home.path()));
	EXPECT_EQ(folders(result), (std::vector<std::string>{"Skyrim Special Edition", "SkyrimVR", "Snap Skyrim"}));
}

namespace
{
	struct Run
	{
		int code;
		std::string out;
		std::string err;
	};

	// Runs the whole command line inside the test process and catches both streams apart, so a
	// test can check what goes to the output and what goes to the error stream.
	Run cli(std::vector<std::string> a_args, const Surroundings& a_surroundings)
	{
		std::ostringstream out;
		std::ostringstream err;
		const int code = run_cli(a_args, out, err, a_surroundings);
		return {code, out.str(), err.str()};
	}

	// Runs the command line with the current folder somewhere without a game.
	class CheckSearch : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// The old folder is remembered before the move. TearDown goes back to it before the
			// fixture's members are destroyed, so the process is no longer inside _elsewhere when
			// that object goes.
			_previous = std::filesystem::current_path();
			std::filesystem::current_path(_elsewhere.path());
		}
		void TearDown() override { std::filesystem::current_path(_previous); }

		// No game is written into it, so the look at the current folder finds nothing and the run
		// goes on to the next place.
		GameFolder _elsewhere;
		std::filesystem::path _previous;
	};
} // namespace

TEST_F(CheckSearch, ChecksEveryInstalledGameAndSaysWhichIsWhich)
{
	GameFolder root;
	install_game(root, "Steam", REL::game::se_steam_app, "Skyrim Special Edition");
	install_game(root, "Steam", REL::game::vr_steam_app, "SkyrimVR", "SkyrimVR.exe");
	const auto steam = root.path() / "Steam";
	// The callback supplies the places to search, and the second member is the checker's own
	// folder, left out here. The lambda holds steam by reference, so steam must outlive every run
	// that uses these surroundings.
	Surroundings surroundings{[&] {
		                          SearchPlaces places;
		                          places.steam_roots = {{"Steam", steam}};
		                          return places;
	                          },
	                          std::nullopt};
	// The report shows the game's folder in canonical form, which differs from the path built here
	// when the temporary folder is reached through a link. The library in brackets is expected as
	// it was given, so that part uses steam unchanged.
	const auto se = std::filesystem::canonical(steam / "steamapps/common/Skyrim Special Edition");
	const auto vr = std::filesystem::canonical(steam / "steamapps/common/SkyrimVR");

	const auto text = cli({}, surroundings);
	EXPECT_EQ(text.code, exit_would_not_start) << "neither has its address library";
	EXPECT_TRUE(text.out.starts_with("Game 1 of 2:\n[ok] game folder: " + utf8(se) + " (Steam, library " + utf8(steam) +
	                                 ", app 489830)\n[ok] executable: SkyrimSE.exe"))
	    << text.out;
	EXPECT_NE(text.out.find("\n\nGame 2 of 2:\n[ok] game folder: " + utf8(vr) + " (Steam, library " + utf8(steam) +
	                        ", app 611670)\n[ok] executable: SkyrimVR.exe"),
	          std::string::npos)
	    << text.out;
	// The count of games closes the output, after a blank line.
	EXPECT_TRUE(text.out.ends_with("\n\n2 games: 0 would start, 2 would not\n")) << text.out;

	const auto json = cli({"--json"}, surroundings);
	EXPECT_EQ(json.code, exit_would_not_start);
	const auto parsed = nlohmann::json::parse(json.out);
	// A search gives an array with one object for each game, in the same order as the text. A game
	// in the current folder or in the checker's own gives a bare object instead, as a later test
	// shows.
	ASSERT_EQ(parsed.size(), 2u) << json.out;
	EXPECT_EQ(parsed[0]["folder"], utf8(se));
	EXPECT_TRUE(parsed[1]["found_by"].get<std::string>().starts_with("Steam, library ")) << json.out;
	EXPECT_EQ(json.err, "");

	// Each install answers for itself: one that would start leaves the other's problem the exit code.
	GameFolder game;
	game.install_game(REL::Runtime::SE, {1, 5, 97, 0});
	game.write_plugin_library(REL::Runtime::SE, {1, 5, 97, 0});
	Surroundings one{[&] {
		                 SearchPlaces places;
		                 places.game_folders = {{"hint", game.path()}};
		                 return places;
	                 },
	                 std::nullopt};
	// The hint is the only place given, so this one install, with its plugin and address library
	// in place, decides the exit code.
	EXPECT_EQ(cli({"--json"}, one).code, exit_would_start);
}

TEST_F(CheckSearch, SaysWhereItLookedWhenNoGameIsFound)
{
	GameFolder root;
	Surroundings surroundings{[&] {
		                          SearchPlaces places;
		                          places.steam_roots = {{"Steam", root.path() / "Steam"}};
		                          places.game_folders = {{"GOG", std::nullopt}};
		                          return places;
	                          },
	                          root.path()};
	// The current folder is asked of the system and not taken from _elsewhere, as the two may be
	// spelled differently where links are involved. The places follow in the order of the search:
	// Steam roots, then folder hints, with one that has no path shown as not set.
	const auto expected =
	    "[problem] game folder: no game found: neither the current folder (" + utf8(std::filesystem::current_path()) +
	    ") nor tcmwd-check's own folder (" + utf8(root.path()) +
	    ") holds SkyrimSE.exe or SkyrimVR.exe (nor does a folder up to 3 levels above), and no game is installed "
	    "where tcmwd-check looked:\n"
	    "  Steam: " +
	    utf8(root.path() / "Steam") +
	    " (no such folder)\n"
	    "  GOG: not set\n"
	    "To fix: name the game's folder (the one that holds SkyrimSE.exe or SkyrimVR.exe): tcmwd-check \"<game "
	    "folder>\", or put tcmwd-check in that folder and start it there\n";
	const auto text = cli({}, surroundings);
	EXPECT_EQ(text.code, exit_would_not_start);
	EXPECT_EQ(text.out, expected);

	// With --json the explanation moves to the error stream, word for word, and the output holds
	// an empty array, so a program reading it still gets valid JSON.
	const auto json = cli({"--json"}, surroundings);
	EXPECT_EQ(json.code, exit_would_not_start);
	EXPECT_EQ(json.out, "[]\n");
	EXPECT_EQ(json.err, expected);
}

TEST_F(CheckSearch, TheCurrentFolderThenTheCheckersOwnFolderComeFirst)
{
	GameFolder own;
	own.write_exe("SkyrimSE.exe");
	// Turns true when the callback is called. It must stay false through both runs: a game in
	// either folder ends the matter before any place is searched.
	bool searched = false;
	Surroundings surroundings{[&] {
		                          searched = true;
		                          return SearchPlaces{};
	                          },
	                          own.path()};
	// The fixture's current folder holds no game, so the choice falls to the checker's own folder.
	const auto beside = cli({"--json"}, surroundings);
	const auto besideJson = nlohmann::json::parse(beside.out);
	EXPECT_EQ(besideJson["folder"], utf8(own.path())) << beside.out;
	EXPECT_EQ(besideJson["chosen_by"], "tcmwd-check's own folder");
	EXPECT_EQ(besideJson["executable"], "SkyrimSE.exe");
	EXPECT_FALSE(searched);

	GameFolder here;
	PeOptions vr;
	vr.product_version = "1.4.15.0";
	here.write_exe("SkyrimVR.exe", vr);
	// Now both folders hold a game, SkyrimVR.exe here and SkyrimSE.exe in the checker's own. The
	// executable reported therefore shows which of the two is asked first.
	std::filesystem::current_path(here.path());
	const auto current = cli({"--json"}, surroundings);
	EXPECT_EQ(nlohmann::json::parse(current.out)["executable"], "SkyrimVR.exe") << current.out;
	EXPECT_FALSE(searched);
}

TEST(CheckCommandLine, OnlyPlainRunsMayWaitForEnter)
{
	struct Case
	{
		std::vector<std::string> args;
		bool waits;
	};
	// Only --json and --no-wait forbid the wait, wherever they stand. An option that is not known
	// still waits by itself, so its message can be read before the window closes, but not when
	// --json is beside it.
	const std::vector<Case> cases{
	    {{}, true},
	    {{"C:\\Games\\Skyrim"}, true},
	    {{"--frobnicate"}, true},
	    {{"--help"}, true},
	    {{"--json"}, false},
	    {{"x", "--no-wait"}, false},
	    {{"--json", "--frobnicate"}, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(may_wait(c.args), c.waits) << (c.args.empty() ? "no arguments" : c.args.front());
	}
}

TEST(SteamLibraries, FilesThatCannotBeUsedAreNamed)
{
	GameFolder root;
	// A byte-order mark is no reason to lose the list.
	root.write("Steam/steamapps/libraryfolders.vdf",
	           "\xEF\xBB\xBF\"libraryfolders\" { \"1\" { \"path\" \"" + vdf_path(root.path() / "Lib") + "\" } }");
	const auto libraries = steam_libraries(root.path() / "Steam");
	// Two libraries: the Steam folder itself and Lib from its list. Lib counts although nothing
	// has been written there yet, so the list is taken at its word at this stage.
	EXPECT_EQ(libraries.found.size(), 2u);
	EXPECT_TRUE(libraries.refused.empty());

	// Neither value is a folder beneath steamapps/common: ../../x climbs from there to Lib/x, and
	// /x is absolute, so joining it would drop the library's path altogether. Both manifests must
	// be reported, not followed.
	root.write("Lib/steamapps/appmanifest_489830.acf", std::string_view{"\"AppState\" { \"installdir\" \"../../x\" }"});
	root.write("Lib/steamapps/appmanifest_611670.acf", std::string_view{"\"AppState\" { \"installdir\" \"/x\" }"});
	const auto games = steam_games_in(root.path() / "Lib");
	EXPECT_TRUE(games.found.empty());
	ASSERT_EQ(games.refused.size(), 2u);
	EXPECT_NE(games.refused[0].find("installdir \"../../x\" leads out of steamapps/common"), std::string::npos)
	    << games.refused[0];

	// A list too big for any Steam file is named, not silently empty.
	GameFolder big;
	// One byte more than 16 MiB, 16,777,217 in all. It is nothing but spaces, so the refusal has
	// to come from the size and not from the content.
	big.write("steamapps/libraryfolders.vdf", std::string(16 * 1024 * 1024 + 1, ' '));
	const auto refused = steam_libraries(big.path()).refused;
	ASSERT_EQ(refused.size(), 1u);
	EXPECT_NE(refused[0].find("too big for a Steam file"), std::string::npos) << refused[0];
}

// A list far longer than any computer's is read in a moment: each library once however often it is
// listed, and no more than a fixed number; the entries past them are counted as skipped.
TEST(SteamLibraries, ALongListIsReadOnceAndCapped)
{
	GameFolder root;
	constexpr std::size_t beyond = 10;
	std::string list = "\"libraryfolders\"\n{\n";
	for (std::size_t copy = 0; copy < 3; ++copy) {
		for (std::size_t i = 0; i < libraries_per_file + beyond; ++i) {
			// Each pass lists the same folders under new keys: 0 and up, then 1000 and up, then
			// 2000 and up. The keys stay distinct as long as a pass has no more than 1000 entries.
			list += fmt::format("\t\"{}\"\t\"{}\"\n", copy * 1000 + i, vdf_path(root.path() / fmt::format("Lib{}", i)));
		}
	}
	list += "}\n";
	root.write("Steam/steamapps/libraryfolders.vdf", list);
	// Lib3 comes early in the list, so it is among the libraries taken. It is also the only listed
	// one that exists on disk.
	install_game(root, "Lib3", REL::game::se_steam_app, "Skyrim Special Edition");

	const auto libraries = steam_libraries(root.path() / "Steam");
	// The one on top of the limit is the Steam folder itself, which does not count against it.
	// Each of the three passes then has 10 entries past the limit, which makes 30 skipped.
	EXPECT_EQ(libraries.found.size(), 1 + libraries_per_file);
	// Past the cap the libraries taken are known again; the rest are counted as often as listed.
	EXPECT_EQ(libraries.skipped, 3 * beyond);

	SearchPlaces places;
	places.steam_roots = {{"Steam", root.path() / "Steam"}};
	// The places looked at come to the limit plus one: a line for the Steam folder, one for each
	// library taken except Lib3, and one for the skipped entries.
	const auto result = find_games(places);
	EXPECT_EQ(folders(result), (std::vector<std::string>{"Skyrim Special Edition"}));
	EXPECT_NE(std::find(result.looked.begin(), result.looked.end(),
	                    fmt::format("Steam: steamapps/libraryfolders.vdf lists {} more entries than the {} libraries "
	                                "looked at; those were skipped",
	                                3 * beyond, libraries_per_file)),
	          result.looked.end());
	// Each library is said to hold no game once, whatever the list repeats.
	EXPECT_EQ(result.looked.size(), libraries_per_file + 1);
}
