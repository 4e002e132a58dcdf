#include <gtest/gtest.h>

#include "GameFolder.h"
#include "GameSession.h"
#include "LogReader.h"

// The demo command runs each runtime's session with --print-log: the scene shows the plugin's
// log after the engine has run, so a reader sees the whole road without looking for the file.
TEST(Demo, SessionShowsThePluginsLogAfterTheEngineRan)
{
	const tcmwd::game::UniqueGameFolder folder{"demo"};
	const auto result = tcmwd::game::run(
	    {.scene = "game_session",
	     .variant = "ae-1.6.640.0",
	     .args = {L"--variant", L"ae-1.6.640.0", L"--folder", tcmwd::game::widen(folder.name()), L"--print-log"},
	     .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;

	const auto lines = result.lines();
	const auto heading = std::find(lines.begin(), lines.end(), "---- " + folder.log_file().string());
	ASSERT_NE(heading, lines.end()) << result.output;
	std::vector<std::string> shown;
	for (auto line = heading + 1; line != lines.end(); ++line) {
		const auto parsed = tcmwd::game::parse_log_line(*line);
		ASSERT_TRUE(parsed) << *line;
		shown.push_back("[" + parsed->level + "] " + parsed->message);
	}
	auto expected = std::vector<std::string>{"[info] " + tcmwd::game::version_message()};
	const auto driven = tcmwd::game::driven_lines();
	expected.insert(expected.end(), driven.begin(), driven.end());
	EXPECT_EQ(shown, expected);
}
