// tcmwd-check --log finds each game's log where the plugin writes it: on Windows in the Documents
// known folder (under wine the prefix's own), under Linux in the game's Proton prefix beside its
// Steam library. The games lie in Steam libraries and are named on the command line or searched.

#ifdef _WIN32
#include <windows.h>
// shlobj.h and knownfolders.h need the declarations of windows.h.
#include <knownfolders.h>
#include <shlobj.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "GameFolder.h"
#include "Hooks/PluginIds.h"
#include "REL/AddressLibraryNames.h"
#include "RunChecker.h"
#include "TestData.h"

#ifdef _WIN32
#include "FakeRegistry.h"
#endif

using tcmwd::check::test::Answer;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::PeOptions;
using tcmwd::check::test::run_checker;
using tcmwd::check::test::utf8;

namespace
{
	constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;
	constexpr std::string_view se_folder = "Skyrim Special Edition";
	constexpr std::string_view gog_folder = "Skyrim Special Edition GOG";
	constexpr std::string_view vr_folder = "Skyrim VR";

	[[nodiscard]] std::filesystem::path from_utf8(std::string_view a_text)
	{
		return std::filesystem::path{std::u8string{a_text.begin(), a_text.end()}};
	}

	// A game in a Steam library: steamapps/common/<its folder>, with an address library holding
	// every id the plugin resolves. Neither the script extender nor the plugin is in its folder, as
	// under a mod manager with a virtual Data folder: its log is read all the same.
	struct Game
	{
		bool vr{false};
		std::optional<std::string> own_name; // the log folder's name the executable holds
		bool gog{false};                     // GOG's file beside it

		[[nodiscard]] std::string install_dir() const { return vr ? "SkyrimVR" : "Skyrim Special Edition"; }
		[[nodiscard]] std::string app() const { return vr ? "611670" : "489830"; }

		// The folder under My Games the plugin writes to, for a game that sets no name of its own.
		[[nodiscard]] std::string log_folder() const
		{
			return own_name ? *own_name : std::string{vr ? vr_folder : gog ? gog_folder : se_folder};
		}

		// Writes the game below a_library (relative to a_root); returns its folder.
		std::filesystem::path write(const GameFolder& a_root, const std::string& a_library) const
		{
			const auto folder = a_library + "/steamapps/common/" + install_dir();
			const auto runtime = vr ? REL::Runtime::VR : REL::Runtime::SE;
			const auto version = vr ? REL::Version{1, 4, 15, 0} : REL::Version{1, 5, 97, 0};
			const auto entries = tcmwd::check::test::plugin_entries(runtime);
			PeOptions exe;
			exe.product_version = version.to_string(".");
			if (own_name) {
				const auto slot = REL::find_offset(entries, Hooks::ids::log_folder_name.se);
				exe.text_pointer = {static_cast<std::uint32_t>(slot.value_or(0)), *own_name};
			}
			a_root.write_exe(folder + (vr ? "/SkyrimVR.exe" : "/SkyrimSE.exe"), exe);
			const auto library = folder + "/" + REL::address_library_path(runtime, version);
			if (vr) {
				a_root.write(library, tcmwd::test::write_csv_library(version.to_string("."), entries));
			} else {
				a_root.write(library,
				             tcmwd::test::write_binary_library(REL::address_library_format(runtime), version, entries));
			}
			if (gog) {
				a_root.write(folder + "/goggame-1711230643.info", std::string_view{"{}"});
			}
			a_root.write(a_library + "/steamapps/appmanifest_" + app() + ".acf",
			             "\"AppState\" { \"appid\" \"" + app() + "\" \"installdir\" \"" + install_dir() + "\" }");
			return (a_root.path() / from_utf8(folder)).make_preferred();
		}

		// Where the plugin of this game writes its log.
		[[nodiscard]] std::filesystem::path log_place([[maybe_unused]] const std::filesystem::path& a_library) const
		{
			const auto file = std::filesystem::path{"My Games"} / from_utf8(log_folder()) / "SKSE" /
			                  fmt::format("{}.log", plugin_name);
#ifdef _WIN32
			PWSTR text = nullptr;
			const auto result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &text);
			std::filesystem::path documents{result == S_OK && text ? text : L""};
			CoTaskMemFree(text);
			return documents / file;
#else
			return a_library / "steamapps" / "compatdata" / app() / "pfx" / "drive_c" / "users" / "steamuser" /
			       "Documents" / file;
#endif
		}
	};

	// A log written where the plugin writes it, removed with the folders made for it; a file that
	// was there before is never touched.
	class PlacedLog
	{
	public:
		PlacedLog(std::filesystem::path a_file, std::string_view a_clip) : _file(std::move(a_file))
		{
			std::error_code error;
			if (std::filesystem::exists(_file, error)) {
				return;
			}
			for (auto folder = _file.parent_path(); !std::filesystem::exists(folder, error);
			     folder = folder.parent_path()) {
				_made.push_back(folder);
			}
			const auto text = fmt::format("[2026-01-02 10:00:00.000] [info] [100] {} v0-2-0-0\r\n"
			                              "[2026-01-02 10:00:00.001] [info] [100] Hooking...\r\n"
			                              "[2026-01-02 10:00:00.002] [info] [100] ...success\r\n"
			                              "[2026-01-02 10:00:01.000] [info] [100]     == fixing up sync clip "
			                              "triggers in {}, prefix \"NPC\" ==\r\n"
			                              "[2026-01-02 10:00:01.000] [info] [100]     NPCAttack -> Attack\r\n"
			                              "[2026-01-02 10:00:01.000] [info] [100]     == done ==\r\n",
			                              plugin_name, a_clip);
			tcmwd::test::write_file(_file, text.data(), text.size());
			_placed = true;
		}
		~PlacedLog()
		{
			std::error_code ignored;
			if (_placed) {
				std::filesystem::remove(_file, ignored);
			}
			// Another test may have put files of its own into them meanwhile: only empty ones go.
			for (const auto& folder : _made) {
				std::filesystem::remove(folder, ignored);
			}
		}
		PlacedLog(const PlacedLog&) = delete;
		PlacedLog& operator=(const PlacedLog&) = delete;

		// False when a log was there already: the test cannot say whose it read.
		[[nodiscard]] bool placed() const noexcept { return _placed; }

	private:
		std::filesystem::path _file;
		std::vector<std::filesystem::path> _made; // the folders made for the file, deepest first
		bool _placed{false};
	};

	// The simulated game's tests write to the folders every game of their kind shares under the
	// prefix's Documents ("Skyrim Special Edition"), holding a lock of this name while they do.
	class SharedLogFolder
	{
	public:
		SharedLogFolder(const SharedLogFolder&) = delete;
		SharedLogFolder& operator=(const SharedLogFolder&) = delete;
#ifdef _WIN32
		explicit SharedLogFolder(std::string_view a_folder)
		    : _mutex(CreateMutexA(nullptr, FALSE, fmt::format("tcmwd-log-folder-{}", a_folder).c_str()))
		{
			if (_mutex) {
				WaitForSingleObject(_mutex, INFINITE); // an abandoned lock is ours as well
			}
		}
		~SharedLogFolder()
		{
			if (_mutex) {
				ReleaseMutex(_mutex);
				CloseHandle(_mutex);
			}
		}

	private:
		HANDLE _mutex;
#else
		// Under Linux the folders lie in each test's own prefix.
		explicit SharedLogFolder(std::string_view) {}
#endif
	};

	// What the answer says of a game whose log is at a_place: that log's summary (its one clip), or
	// that there is none yet.
	void expect_read(const Answer& a_answer, const std::filesystem::path& a_place, std::optional<std::string> a_clip)
	{
		if (a_clip) {
			EXPECT_NE(a_answer.output.find("Log: " + utf8(a_place) + "\n"), std::string::npos) << a_answer.output;
			EXPECT_NE(a_answer.output.find(fmt::format("Clip {}, prefix \"NPC\": prepared 1 time,", *a_clip)),
			          std::string::npos)
			    << a_answer.output;
		} else {
			const auto at = a_answer.output.find("no log: there is no ");
			ASSERT_NE(at, std::string::npos) << a_answer.output;
			const auto line = a_answer.output.substr(at, a_answer.output.find('\n', at) - at);
			EXPECT_NE(line.find(utf8(a_place)), std::string::npos) << line;
			EXPECT_NE(line.find("(has the game run with the plugin yet?)"), std::string::npos) << line;
		}
	}

	// A name no other test's game, and no player's, uses for its log folder.
	[[nodiscard]] std::string own_name(const GameFolder& a_root)
	{
		return "TCMWD log " + utf8(a_root.path().filename());
	}

	struct NamedCase
	{
		const char* name;
		bool vr;
		bool holds_name; // the executable holds a name of its own; otherwise the game sets it while it runs
		bool gog;
		bool logged; // the game has run with the plugin: its log is there
		unsigned code;
	};

	std::vector<NamedCase> named_cases()
	{
		return {
		    {"the game's own folder name", false, true, false, true, 0},
		    {"a GOG install", false, false, true, true, 0},
		    {"no log yet", false, true, false, false, 1},
#ifndef _WIN32
		    // The folders every game of their kind shares are the test prefix's own only under Proton.
		    {"the name the game sets while it runs", false, false, false, true, 0},
		    {"Skyrim VR", true, false, false, true, 0},
#endif
		};
	}
} // namespace

TEST(CheckLogPlaces, AGameFolderNamedOnTheCommandLine)
{
	for (const auto& c : named_cases()) {
		SCOPED_TRACE(c.name);
		GameFolder root;
		const Game game{c.vr, c.holds_name ? std::optional{own_name(root)} : std::nullopt, c.gog};
		const auto folder = game.write(root, "Library");
		const auto place = game.log_place(root.path() / "Library");
		const auto clip = std::string{"Sync_"} + (c.vr ? "VR" : "SE");
		// A GOG install's log lies beside a Steam game's, which is not its own.
		[[maybe_unused]] std::optional<SharedLogFolder> shared;
		std::optional<PlacedLog> steamLog;
		if (c.gog) {
			shared.emplace(se_folder);
			steamLog.emplace(Game{}.log_place(root.path() / "Library"), "Sync_Steam");
		}
		std::optional<PlacedLog> log;
		if (c.logged) {
			log.emplace(place, clip);
			if (!log->placed()) {
				GTEST_SKIP() << utf8(place) << " was there before the test";
			}
		}
		const auto answer = run_checker({"--log", utf8(folder)});
		EXPECT_EQ(answer.code, c.code) << answer.output;
		EXPECT_NE(answer.output.find("Game 1 of 1: " + utf8(folder)), std::string::npos) << answer.output;
		expect_read(answer, place, c.logged ? std::optional{clip} : std::nullopt);
	}
}

#ifdef _WIN32
// Steam named by the registry, whose library holds the game, and a GOG game named by its key.
TEST(CheckLogPlaces, GamesTheSearchFinds)
{
	GameFolder root;
	const Game steam{false, own_name(root), false};
	const auto steamFolder = steam.write(root, "Steam");
	const Game gog{false, std::nullopt, true};
	const auto gogFolder = gog.write(root, "GOG");
	const PlacedLog steamLog{steam.log_place({}), "Sync_Steam"};
	if (!steamLog.placed() || std::filesystem::exists(gog.log_place({}))) {
		GTEST_SKIP() << "the prefix's Documents folder holds a log of a game of this kind already";
	}

	tcmwd::check::test::FakeRegistry registry;
	const bool clean =
	    registry.set({HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", (root.path() / L"Steam").wstring()},
	                 L"Software\\Valve") &&
	    registry.set({HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games\\1711230643", L"path", gogFolder.wstring()},
	                 L"SOFTWARE\\GOG.com");
	if (!clean) {
		GTEST_SKIP() << "the prefix has Steam or GOG keys of its own, or its registry cannot be written";
	}

	const auto answer = run_checker({"--log"});
	EXPECT_EQ(answer.code, 1u) << "the GOG game has no log yet\n" << answer.output;
	const auto second = answer.output.find("Game 2 of 2: ");
	ASSERT_NE(answer.output.find("Game 1 of 2: "), std::string::npos) << answer.output;
	ASSERT_NE(second, std::string::npos) << answer.output;
	const Answer first{answer.code, answer.output.substr(0, second)};
	const Answer last{answer.code, answer.output.substr(second)};
	EXPECT_NE(first.output.find(utf8(steamFolder)), std::string::npos) << answer.output;
	expect_read(first, steam.log_place({}), "Sync_Steam");
	EXPECT_NE(last.output.find(utf8(gogFolder)), std::string::npos) << answer.output;
	expect_read(last, gog.log_place({}), std::nullopt);
}
#else
// A home with Steam: a game in Steam's own library, another in a second library it names, each
// with the log in its own library's prefix.
TEST(CheckLogPlaces, GamesTheSearchFinds)
{
	GameFolder home;
	const std::string steamRoot = ".local/share/Steam";
	const Game se{false, std::string{se_folder}, false};
	const auto seFolder = se.write(home, steamRoot);
	const Game vr{true, std::nullopt, false};
	const auto vrFolder = vr.write(home, "Games");
	home.write(steamRoot + "/steamapps/libraryfolders.vdf",
	           "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + utf8(home.path() / steamRoot) +
	               "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + utf8(home.path() / "Games") + "\"\n\t}\n}\n");
	const PlacedLog seLog{se.log_place(home.path() / steamRoot), "Sync_SE"};
	const PlacedLog vrLog{vr.log_place(home.path() / "Games"), "Sync_VR"};
	ASSERT_TRUE(seLog.placed() && vrLog.placed());

	const auto answer = run_checker({"--log"}, home.path());
	EXPECT_EQ(answer.code, 0u) << answer.output;
	const auto second = answer.output.find("Game 2 of 2: ");
	ASSERT_NE(answer.output.find("Game 1 of 2: "), std::string::npos) << answer.output;
	ASSERT_NE(second, std::string::npos) << answer.output;
	const Answer first{answer.code, answer.output.substr(0, second)};
	const Answer last{answer.code, answer.output.substr(second)};
	EXPECT_NE(first.output.find(utf8(seFolder)), std::string::npos) << answer.output;
	expect_read(first, se.log_place(home.path() / steamRoot), "Sync_SE");
	EXPECT_NE(last.output.find(utf8(vrFolder)), std::string::npos) << answer.output;
	expect_read(last, vr.log_place(home.path() / "Games"), "Sync_VR");
}

// A game reached through a link (the game folder, or the library, on another disk) keeps the Proton
// prefix beside the library it was found in, searched or named, whatever the link's target.
TEST(CheckLogPlaces, AGameReachedThroughALinkHasItsLibrarysPrefix)
{
	struct Case
	{
		const char* name;
		bool library_linked;              // else the game folder is
		std::optional<std::string> named; // relative to the home; searched when absent
	};
	const std::vector<Case> cases{
	    {"a linked game folder, searched", false, std::nullopt},
	    {"a linked game folder, named", false, ".local/share/Steam/steamapps/common/Skyrim Special Edition"},
	    {"a linked library, searched", true, std::nullopt},
	    {"a linked library, named", true, "Library"},
	    {"a linked library's steamapps, named", true, "Library/steamapps"},
	};
	for (const auto& c : cases) {
		GameFolder home;
		const std::string steamRoot = ".local/share/Steam";
		const Game game{false, own_name(home), false};
		game.write(home, "disk");
		std::filesystem::create_directories(home.path() / steamRoot / "steamapps" / "common");
		std::filesystem::path library = home.path() / steamRoot;
		if (c.library_linked) {
			library = home.path() / "Library";
			std::filesystem::create_directory_symlink(home.path() / "disk", library);
			home.write(steamRoot + "/steamapps/libraryfolders.vdf",
			           "\"libraryfolders\" { \"1\" { \"path\" \"" + utf8(library) + "\" } }");
		} else {
			std::filesystem::create_directory_symlink(home.path() / "disk/steamapps/common/Skyrim Special Edition",
			                                          library / "steamapps/common/Skyrim Special Edition");
			std::filesystem::copy_file(home.path() / "disk/steamapps/appmanifest_489830.acf",
			                           library / "steamapps/appmanifest_489830.acf");
		}
		const PlacedLog log{game.log_place(library), "Sync_Linked"};
		ASSERT_TRUE(log.placed()) << c.name;
		std::vector<std::string> args{"--log"};
		if (c.named) {
			args.push_back(utf8(home.path() / *c.named));
		}
		const auto answer = run_checker(args, home.path());
		EXPECT_EQ(answer.code, 0u) << c.name << "\n" << answer.output;
		expect_read(answer, game.log_place(library), "Sync_Linked");
	}
}

// GOG games that Heroic or Lutris installed run in the prefix the launcher names (or the one the
// game lies in), whose Windows user is the one there: the search finds them and reads their logs.
TEST(CheckLogPlaces, GamesOfHeroicAndLutrisHaveTheirLauncherPrefix)
{
	struct Case
	{
		const char* name;
		std::string game;   // the game folder, relative to the home
		std::string prefix; // the prefix (the folder holding drive_c), relative to the home
		std::string user;   // the Windows user the prefix holds
		std::vector<std::pair<std::string, std::string>> files; // the launcher's files, $HOME for the home
	};
	const std::string heroicGame = R"({"installed": [{"appName": "1711230643", "platform": "windows", )"
	                               R"("install_path": "$HOME/Games/Heroic/Skyrim"}]})";
	const std::vector<Case> cases{
	    {"Heroic, a wine prefix",
	     "Games/Heroic/Skyrim",
	     "Games/Heroic/Prefixes/default/Skyrim",
	     "pat",
	     {{".config/heroic/gog_store/installed.json", heroicGame},
	      {".config/heroic/GamesConfig/1711230643.json",
	       R"({"1711230643": {"winePrefix": "$HOME/Games/Heroic/Prefixes/default/Skyrim"}})"}}},
	    {"Heroic's Flatpak, a Proton prefix",
	     "Games/Heroic/Skyrim",
	     "Games/Heroic/Prefixes/Skyrim/pfx",
	     "steamuser",
	     {{".var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json", heroicGame},
	      {".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/1711230643.json",
	       R"({"1711230643": {"winePrefix": "$HOME/Games/Heroic/Prefixes/Skyrim"}})"}}},
	    {"Lutris, the exe relative to the prefix",
	     "Games/skyrim/drive_c/GOG Games/Skyrim",
	     "Games/skyrim",
	     "deck",
	     {{".config/lutris/games/skyrim-1700000000.yml", "game:\n  exe: drive_c/GOG Games/Skyrim/SkyrimSE.exe\n  "
	                                                     "prefix: $HOME/Games/skyrim\nwine:\n  version: x\n"}}},
	    {"Lutris's Flatpak, no prefix named",
	     "Games/lutris-skyrim/drive_c/Games/Skyrim",
	     "Games/lutris-skyrim",
	     "pat",
	     {{".var/app/net.lutris.Lutris/data/lutris/games/skyrim.yml",
	       "game:\n  exe: '$HOME/Games/lutris-skyrim/drive_c/Games/Skyrim/SkyrimSE.exe'\n"}}},
	};
	for (const auto& c : cases) {
		GameFolder home;
		const Game game{false, own_name(home), true};
		const auto written = game.write(home, "staging");
		std::filesystem::create_directories((home.path() / c.game).parent_path());
		std::filesystem::rename(written, home.path() / c.game);
		std::filesystem::create_directories(home.path() / c.prefix / "drive_c" / "users" / "Public");
		std::filesystem::create_directories(home.path() / c.prefix / "drive_c" / "users" / c.user);
		for (const auto& [file, text] : c.files) {
			std::string body = text;
			for (auto at = body.find("$HOME"); at != std::string::npos; at = body.find("$HOME")) {
				body.replace(at, 5, utf8(home.path()));
			}
			home.write(file, body);
		}
		const auto place = home.path() / c.prefix / "drive_c" / "users" / c.user / "Documents" / "My Games" /
		                   from_utf8(game.log_folder()) / "SKSE" / fmt::format("{}.log", plugin_name);
		const PlacedLog log{place, "Sync_Launcher"};
		ASSERT_TRUE(log.placed()) << c.name;
		// Searched, and named: the prefix is the one the launcher names either way.
		for (const auto& args : {std::vector<std::string>{"--log"}, {"--log", utf8(home.path() / c.game)}}) {
			const auto answer = run_checker(args, home.path(), {"USER=pat"});
			EXPECT_EQ(answer.code, 0u) << c.name << ", " << args.size() << "\n" << answer.output;
			expect_read(answer, place, "Sync_Launcher");
		}
	}
}

// Outside a Steam library the game's prefix (Lutris, Heroic, a wine prefix of one's own) is not known.
TEST(CheckLogPlaces, AGameOutsideASteamLibraryAsksForTheFile)
{
	GameFolder root;
	const auto folder = Game{}.write(root, "Games");
	const auto outside = root.path() / "Skyrim";
	std::filesystem::rename(folder, outside);
	const auto answer = run_checker({"--log", utf8(outside)});
	EXPECT_EQ(answer.code, 1u) << answer.output;
	EXPECT_NE(answer.output.find("name that file with --log-file"), std::string::npos) << answer.output;
}
#endif
