/*
 * Checks what is read from the files of two Linux game launchers, Heroic's JSON and Lutris's YAML,
 * and how a Wine prefix is searched. The launcher tests work on text alone: a damaged file or a
 * missing value must give an empty result and not an error. The prefix tests build a small prefix
 * on disk with drive_c and, where needed, the links in dosdevices, then turn Windows paths into
 * real ones and find the prefix from a folder inside or above it. They are left out on Windows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "games/Heroic.h"
#include "games/Lutris.h"
#include "games/WinePrefix.h"

using namespace tcmwd::check;
using tcmwd::check::test::GameFolder;

TEST(HeroicFiles, InstalledGamesAndTheirPrefix)
{
	// The text begins with a byte-order mark, which must not spoil the parse. An entry without
	// install_path is dropped, while one whose appName is no string is kept with an empty name:
	// three entries give two games.
	const auto games =
	    heroic_games_in("\xEF\xBB\xBF{\"installed\": [\n"
	                    "  {\"appName\": \"1711230643\", \"install_path\": \"/home/p/Games/Heroic/Skyrim\","
	                    " \"platform\": \"windows\"},\n"
	                    "  {\"appName\": \"no-path\"},\n"
	                    "  {\"appName\": 7, \"install_path\": \"/other\"}\n"
	                    "]}");
	ASSERT_EQ(games.size(), 2u);
	EXPECT_EQ(games[0].app_name, "1711230643");
	EXPECT_EQ(games[0].install_path, "/home/p/Games/Heroic/Skyrim");
	EXPECT_EQ(games[1].app_name, "");
	// A bare array is read like one under the installed key.
	EXPECT_EQ(heroic_games_in("[{\"appName\": \"a\", \"install_path\": \"/x\"}]").size(), 1u);
	// Besides broken and empty text, this covers valid JSON of the wrong shape and 100,000 opening
	// brackets, a depth that must end in an empty result and not in an exhausted stack.
	for (const std::string& broken :
	     std::vector<std::string>{"", "{", "{\"installed\": 3}", "null", std::string(100000, '[')}) {
		EXPECT_TRUE(heroic_games_in(broken).empty()) << broken.substr(0, 20);
	}

	EXPECT_EQ(
	    heroic_prefix_in("{\"1711230643\": {\"winePrefix\": \"/home/p/Games/Heroic/Prefixes/Skyrim\"}}", "1711230643"),
	    "/home/p/Games/Heroic/Prefixes/Skyrim");
	// Without a block for the game, a winePrefix at the top level is used. One in another game's
	// block is not, and an empty one counts as none.
	EXPECT_EQ(heroic_prefix_in("{\"winePrefix\": \"/top\"}", "1711230643"), "/top");
	EXPECT_FALSE(heroic_prefix_in("{\"other\": {\"winePrefix\": \"/x\"}}", "1711230643"));
	EXPECT_FALSE(heroic_prefix_in("{\"a\": {\"winePrefix\": \"\"}}", "a"));
}

TEST(LutrisFiles, TheGameSectionsExeAndPrefix)
{
	struct Case
	{
		std::string yaml;
		std::optional<std::string> exe;
		std::optional<std::string> prefix;
	};
	// Only keys directly under game count, so neither the exe in a nested block nor one under wine
	// is taken. A doubled single quote stands for one, a comment after the value is cut off, and
	// an empty prefix is the same as none. Without an exe there is no game, even when a prefix is
	// given.
	const std::vector<Case> cases{
	    {"game:\n  exe: drive_c/GOG Games/Skyrim/SkyrimSE.exe\n  prefix: /home/p/Games/skyrim\n"
	     "system: {}\nwine:\n  version: lutris-7\n",
	     "drive_c/GOG Games/Skyrim/SkyrimSE.exe", "/home/p/Games/skyrim"},
	    {"name: x\ngame:\r\n    exe: '/games/it''s/SkyrimSE.exe'\r\n    args: -x\r\n", "/games/it's/SkyrimSE.exe",
	     std::nullopt},
	    {"game:\n  exe: \"/a \\\"b\\\"/SkyrimSE.exe\"  # quoted\n  prefix: ''\n", "/a \"b\"/SkyrimSE.exe",
	     std::nullopt},
	    {"game:\n  nested:\n    exe: /not/this\n  exe: /this # a comment\n", "/this", std::nullopt},
	    {"wine:\n  exe: /not/the/game\nprefix: /no\n", std::nullopt, std::nullopt},
	    {"game:\n  prefix: /p\n", std::nullopt, std::nullopt},
	    {"", std::nullopt, std::nullopt},
	};
	for (const auto& c : cases) {
		const auto game = lutris_game_in(c.yaml);
		ASSERT_EQ(game.has_value(), c.exe.has_value()) << c.yaml;
		if (game) {
			EXPECT_EQ(game->exe, *c.exe) << c.yaml;
			EXPECT_EQ(game->prefix, c.prefix) << c.yaml;
		}
	}
}

// Prefixes are where the game runs on Linux; the links wine makes are no Windows matter.
#ifndef _WIN32
TEST(WinePrefix, UsersAreLookedUpNeverAssumed)
{
	struct Case
	{
		std::vector<std::string> users;
		std::string linux_user;
		std::optional<std::string> found;
	};
	// The Linux user's own name goes before deck, and deck before a name that means nothing
	// special. A single unknown user is accepted, but between two there is no choice. Public and
	// Default are never taken for the player.
	const std::vector<Case> cases{
	    {{"Public", "steamuser"}, "pat", "steamuser"},
	    {{"Public", "pat", "deck"}, "pat", "pat"},
	    {{"Public", "deck", "other"}, "pat", "deck"},
	    {{"Public", "someone"}, "pat", "someone"},
	    {{"Public", "one", "two"}, "pat", std::nullopt},
	    {{"Public", "Default"}, "pat", std::nullopt},
	    {{}, "pat", std::nullopt},
	};
	for (const auto& c : cases) {
		GameFolder prefix;
		std::filesystem::create_directories(prefix.path() / "drive_c" / "users");
		for (const auto& user : c.users) {
			std::filesystem::create_directories(prefix.path() / "drive_c" / "users" / user);
		}
		const auto found = windows_user_folder(prefix.path(), c.linux_user);
		ASSERT_EQ(found.has_value(), c.found.has_value()) << c.users.size();
		if (found) {
			EXPECT_EQ(*found, prefix.path() / "drive_c" / "users" / *c.found);
		}
	}
}

TEST(WinePrefix, WindowsPathsThroughTheDriveLinks)
{
	GameFolder root;
	const auto prefix = root.path() / "pfx";
	std::filesystem::create_directories(prefix / "drive_c" / "Games" / "Skyrim");
	std::filesystem::create_directories(root.path() / "big" / "Mods");
	std::filesystem::create_directories(prefix / "dosdevices");
	// A relative target is resolved from the folder that holds the link, so this leads from
	// dosdevices to drive_c beside it. The d: link leads out of the prefix altogether.
	std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
	std::filesystem::create_directory_symlink(root.path() / "big", prefix / "dosdevices" / "d:");

	// The path goes through the drive's link without resolving it, and takes each name as the disk
	// spells it.
	EXPECT_EQ(path_in_prefix(prefix, "C:\\games\\SKYRIM"), prefix / "dosdevices" / "c:" / "Games" / "Skyrim");
	// Nothing called new exists in Mods. The part that is there is matched and the rest is added
	// as it was asked for.
	EXPECT_EQ(path_in_prefix(prefix, "d:/Mods/new"), prefix / "dosdevices" / "d:" / "Mods" / "new");
	// Refused in turn: a drive without a link, a path that climbs with dots, a path without a
	// drive, and a network share.
	EXPECT_FALSE(path_in_prefix(prefix, "E:\\nowhere"));
	EXPECT_FALSE(path_in_prefix(prefix, "C:\\Games\\..\\..\\.."));
	EXPECT_FALSE(path_in_prefix(prefix, "relative\\path"));
	EXPECT_FALSE(path_in_prefix(prefix, "\\\\server\\share"));

	// A prefix without dosdevices still has its C: drive.
	GameFolder bare;
	std::filesystem::create_directories(bare.path() / "drive_c" / "x");
	EXPECT_EQ(path_in_prefix(bare.path(), "C:/x"), bare.path() / "drive_c" / "x");

	// This one searches upwards from a folder inside the prefix. prefix_in, below, looks the other
	// way: it accepts the prefix itself or a folder that holds it as pfx.
	EXPECT_EQ(prefix_around(prefix / "drive_c" / "Games" / "Skyrim"), prefix);
	EXPECT_EQ(prefix_around(prefix / "dosdevices" / "c:" / "Games"), prefix);
	EXPECT_FALSE(prefix_around(root.path() / "big" / "Mods"));
	EXPECT_EQ(prefix_in(prefix), prefix);
	EXPECT_EQ(prefix_in(root.path()), prefix);
	EXPECT_FALSE(prefix_in(root.path() / "big"));
}
#endif
