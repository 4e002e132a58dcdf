#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "GameFolder.h"

using tcmwd::check::exit_usage;
using tcmwd::check::exit_would_not_start;
using tcmwd::check::exit_would_start;
using tcmwd::check::run_cli;
using tcmwd::check::test::GameFolder;

namespace
{
	struct Run
	{
		int code;
		std::string out;
		std::string err;
	};

	Run cli(std::vector<std::string> a_args)
	{
		std::ostringstream out;
		std::ostringstream err;
		const int code = run_cli(a_args, out, err);
		return {code, out.str(), err.str()};
	}

	std::string path_arg(const std::filesystem::path& a_path)
	{
		const auto text = a_path.u8string();
		return {text.begin(), text.end()};
	}

	void make_startable(const GameFolder& a_game)
	{
		tcmwd::check::test::PeOptions options;
		options.product_version = "1.5.97.0";
		a_game.write_exe("SkyrimSE.exe", options);
		a_game.write_plugin_library(REL::Runtime::SE, {1, 5, 97, 0});
	}
} // namespace

TEST(CheckCommandLine, HelpAndVersionSucceed)
{
	const auto help = cli({"--help"});
	EXPECT_EQ(help.code, exit_would_start);
	EXPECT_TRUE(help.out.starts_with("usage: tcmwd-check [--json] [--no-wait] [--exe NAME] [--log] [--log-file FILE] "
	                                 "[--html FILE] [GAME_FOLDER]\n"));
	EXPECT_NE(help.out.find("Exit code: 0 the plugin would start, 1 it would not, 2 wrong usage."), std::string::npos);
	EXPECT_EQ(cli({"-h"}).out, help.out);
	EXPECT_EQ(cli({"--version"}).out,
	          std::string{"tcmwd-check for "} + TCMWD_PLUGIN_NAME + " " + TCMWD_PLUGIN_VERSION + "\n");
}

TEST(CheckCommandLine, WrongUsageExitsWithTwo)
{
	GameFolder game;
	const auto folder = path_arg(game.path());
	struct Case
	{
		std::vector<std::string> args;
		std::string message;
	};
	const std::vector<Case> cases{
	    {{"--frobnicate"}, "tcmwd-check: unknown option --frobnicate\n"},
	    {{folder, folder}, "tcmwd-check: name one game folder only\n"},
	    {{"--exe"}, "tcmwd-check: --exe needs the executable's file name\n"},
	    {{"--log-file"}, "tcmwd-check: --log-file needs a file name\n"},
	    {{"--log", "--html", ""}, "tcmwd-check: --html needs a file name\n"},
	    {{"--log-file", "x.log", folder}, "tcmwd-check: name either a game folder or --log-file, not both\n"},
	    {{path_arg(game.path() / "no such folder")},
	     "tcmwd-check: " + path_arg(game.path() / "no such folder") + " is not a folder\n"},
	};
	for (const auto& c : cases) {
		const auto run = cli(c.args);
		EXPECT_EQ(run.code, exit_usage) << c.message;
		EXPECT_EQ(run.err, c.message + "usage: tcmwd-check [--json] [--no-wait] [--exe NAME] [--log] [--log-file FILE] "
		                               "[--html FILE] [GAME_FOLDER]\n");
		EXPECT_EQ(run.out, "");
	}
}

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
	EXPECT_EQ(cli({path_arg(game.path() / "SkyrimSE.exe")}).out, starts.out);
}

TEST(CheckCommandLine, JsonForTools)
{
	GameFolder game;
	make_startable(game);
	const auto run = cli({"--json", path_arg(game.path())});
	EXPECT_EQ(run.code, exit_would_start);
	for (const std::string field : {"  \"executable\": \"SkyrimSE.exe\",\n", "  \"product_version\": \"1.5.97.0\",\n",
	                                "  \"version\": \"1.5.97.0\",\n", "  \"runtime\": \"SE\",\n",
	                                "    \"file\": \"Data/SKSE/Plugins/version-1-5-97-0.bin\",\n",
	                                "    \"status\": \"ok\",\n", "    \"entries\": 16,\n", "    \"ids_checked\": 16,\n",
	                                "    \"missing_ids\": []\n", "  \"would_start\": true,\n",
	                                "{\"subject\": \"plugin\", \"severity\": \"ok\", \"text\": \"would start\", "
	                                "\"remedy\": \"\"}"}) {
		EXPECT_NE(run.out.find(field), std::string::npos) << field << "\n" << run.out;
	}

	game.write_plugin_library(REL::Runtime::SE, {1, 5, 97, 0}, {56768});
	const auto missing = cli({path_arg(game.path()), "--json"});
	EXPECT_EQ(missing.code, exit_would_not_start);
	EXPECT_NE(missing.out.find("    \"missing_ids\": [\n      {\"id\": 56768, \"what\": \"GetInternalEventId\", "
	                           "\"needed_at\": \"start-up\"}\n    ]\n"),
	          std::string::npos)
	    << missing.out;
	EXPECT_NE(missing.out.find("  \"would_start\": false,\n"), std::string::npos);
}

TEST(CheckCommandLine, JsonEscapesTextFromFiles)
{
	GameFolder game;
	tcmwd::check::test::PeOptions options;
	options.product_version = "1.\"5\\.97";
	game.write_exe("SkyrimSE.exe", options);
	const auto run = cli({"--json", path_arg(game.path())});
	EXPECT_NE(run.out.find("  \"product_version\": \"1.\\\"5\\\\.97\",\n"), std::string::npos) << run.out;
}

// A .log file named alone (as when it is dropped onto the program) is read as the plugin's log.
TEST(CheckCommandLine, ALogFileNamedAloneIsRead)
{
	const auto dir = std::filesystem::temp_directory_path() / "tcmwd-check-cli-log";
	std::filesystem::create_directories(dir);
	const auto log = dir / "TandemCueMenderWrightlyDoven.log";
	{
		std::ofstream file{log, std::ios::binary};
		file << "[2026-12-31 07:25:20.274] [info] [264] TandemCueMenderWrightlyDoven v0-2-0-0\r\n"
		        "[2026-12-31 07:25:20.275] [info] [264]     == fixing up sync clip triggers in Clip, prefix \"NPC\" "
		        "==\r\n"
		        "[2026-12-31 07:25:20.275] [info] [264]     NPCAttack -> Attack\r\n"
		        "[2026-12-31 07:25:20.275] [info] [264]     == done ==\r\n";
	}
	const auto run = cli({path_arg(log)});
	EXPECT_EQ(run.code, exit_would_start) << run.err;
	EXPECT_NE(run.out.find("Clip Clip, prefix \"NPC\": prepared 1 time, activated 0 times\n"), std::string::npos)
	    << run.out;
	EXPECT_NE(run.out.find("    NPCAttack -> Attack (1 time)\n"), std::string::npos) << run.out;

	const auto other = dir / "notes.log";
	std::ofstream{other, std::ios::binary} << "just some notes\n";
	const auto foreign = cli({"--log-file", path_arg(other)});
	EXPECT_EQ(foreign.code, exit_would_not_start);
	EXPECT_NE(foreign.out.find("This is not a log of TandemCueMenderWrightlyDoven"), std::string::npos) << foreign.out;
	std::error_code ignored;
	std::filesystem::remove_all(dir, ignored);
}
