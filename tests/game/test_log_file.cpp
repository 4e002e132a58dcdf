/*
 * One scene opens the plugin's log file and writes a line at each of six levels, and the test runs
 * that scene and reads the file back. The scene also says its logger's name and its thread id, so
 * the test can check the file against values known only to that run.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fmt/format.h>

#include "LogReader.h"
#include "SKSE/Logger.h"
#include "Scene.h"
#include "TestData.h"

using tcmwd::game::run;
using tcmwd::game::say;

// The plugin's file logger on a file of the scene's folder, written at every level: <file name>
TCMWD_SCENE(log_file_levels)
{
	const auto file = std::filesystem::current_path() / args.at(0);
	if (const auto problem = SKSE::log::open_log_file(file)) {
		say("error", *problem);
		return 3;
	}
	say("logger", spdlog::default_logger_raw()->name());
	SKSE::log::trace("a trace line");
	SKSE::log::debug("a debug line");
	SKSE::log::info("an info line {}", 1);
	// The braces arrive inside an argument, so they must reach the file as they are and not be
	// formatted a second time.
	SKSE::log::warn("a warning line {}", "with {} in its argument");
	SKSE::log::error("an error line");
	SKSE::log::critical("a critical line");
	say("thread", std::to_string(::GetCurrentThreadId()));
	return 0;
}

TEST(LogFile, ShowsTheLevelNamesAndDropsWhatLiesBelowInfo)
{
	const auto dir = tcmwd::game::scratch_dir("log-levels");
	// 24 characters and CRLF make the 26 bytes. Opening the log must discard them, or the file
	// would hold five lines where four are expected.
	tcmwd::test::write_file(dir / "plugin.log", "left from an earlier run\r\n", 26);
	const auto result =
	    run({.scene = "log_file_levels", .variant = "vr-1.4.15.0", .workdir = dir, .args = {L"plugin.log"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("logger"), "global log");

	std::string error;
	const auto lines = tcmwd::game::crlf_lines(tcmwd::test::read_text(dir / "plugin.log"), error);
	EXPECT_EQ(error, "");
	const std::vector<std::pair<std::string, std::string>> expected{
	    {"info", "an info line 1"},
	    {"warning", "a warning line with {} in its argument"},
	    {"error", "an error line"},
	    {"critical", "a critical line"},
	};
	// The sizes must agree before the loop, which indexes both lists with the same counter.
	ASSERT_EQ(lines.size(), expected.size()) << tcmwd::test::read_text(dir / "plugin.log");
	for (std::size_t i = 0; i < lines.size(); ++i) {
		const auto parsed = tcmwd::game::parse_log_line(lines[i]);
		ASSERT_TRUE(parsed) << lines[i];
		EXPECT_EQ(parsed->level, expected[i].first);
		EXPECT_EQ(parsed->message, expected[i].second);
		EXPECT_EQ(parsed->thread, result.said_once("thread"));
	}
	EXPECT_EQ(result.logged("info"), std::vector<std::string>{}) << "the console logger is gone";
}
