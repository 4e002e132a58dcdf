#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/Files.h"
#include "log/FollowReport.h"

#include "log/LineSplitter.h"
#include "log/LogFollower.h"
#include "log/LogSummary.h"
#include "log/LogText.h"

using namespace tcmwd::check;

namespace
{
	// What happened, one word and its details per event, in the order told.
	class Recorder final : public FollowListener
	{
	public:
		std::vector<std::string> said;

		void installation(const RunSummary& a_run) override
		{
			said.push_back(fmt::format("installation {}", a_run.installation_complete() ? "complete" : "incomplete"));
		}
		void activation(const ClipSummary& a_clip, const Activation& a_activation) override
		{
			said.push_back(fmt::format("activation {} {} line {} final {} problems {}", a_clip.name, a_clip.activated,
			                           a_activation.line, a_activation.final.size(), a_activation.problems.size()));
		}
		void fixup(const ClipSummary& a_clip, const Fixup& a_fixup) override
		{
			said.push_back(fmt::format("fixup {} line {} rewrites {} problems {}", a_clip.name, a_fixup.line,
			                           a_fixup.rewrites, a_fixup.problems.size()));
		}
		void fatal(std::string_view a_level, std::string_view a_message) override
		{
			said.push_back(fmt::format("fatal [{}] {}", a_level, a_message));
		}
		void unknown(const UnknownLine& a_line) override { said.push_back(fmt::format("unknown {}", a_line.line)); }
		void waiting(FileState a_state, bool a_seen_before) override
		{
			said.push_back(fmt::format("waiting {} {}", static_cast<int>(a_state), a_seen_before ? "again" : "first"));
		}
		void so_far(const SummarySoFar& a_so_far) override
		{
			said.push_back(fmt::format("so far {} lines {} activations {} problems", a_so_far.lines,
			                           a_so_far.activations, a_so_far.problem_lines));
		}
		void dropped(std::string_view a_start, std::uint64_t a_length) override
		{
			said.push_back(fmt::format("dropped {} {}", a_start, a_length));
		}
		void summary(const LogSummary& a_summary) override
		{
			said.push_back(fmt::format("summary {} lines", a_summary.run.lines));
		}
		void restarted(std::string_view a_time, std::string_view a_reason) override
		{
			said.push_back(fmt::format("restart {} {}", a_time.empty() ? "-" : a_time, a_reason));
		}

		// What was said since the last call.
		std::vector<std::string> take() { return std::exchange(said, {}); }
	};

	std::string line(std::string_view a_time, std::string_view a_level, std::string_view a_message)
	{
		return fmt::format("[2027-01-05 {}] [{}] [264] {}\r\n", a_time, a_level, a_message);
	}

	std::string start_of_run(std::string_view a_time)
	{
		return line(a_time, "info", "TandemCueMenderWrightlyDoven v0-2-0-0") + line(a_time, "info", "Hooking...") +
		       line(a_time, "info", "...success");
	}

	// A fix-up block with a rewrite and a failure, then an activation whose final trigger still
	// carries the prefix.
	std::string fixup_block(std::string_view a_time)
	{
		return line(a_time, "info", "    == fixing up sync clip triggers in Sync_Clip, prefix \"NPC\" ==") +
		       line(a_time, "info", "    NPCAttack -> Attack") + line(a_time, "error", "    no match for Jump") +
		       line(a_time, "info", "    == done ==");
	}

	std::string activation(std::string_view a_time)
	{
		return line(a_time, "info", "==== START Sync_Clip, prefix \"NPC\" ====") +
		       line(a_time, "info", "===triggers pre activation===") + line(a_time, "info", " 1: NPCJump") +
		       line(a_time, "info", "===activating synchronized clip===") +
		       line(a_time, "info", "===done activating===") + line(a_time, "info", "===original triggers===") +
		       line(a_time, "info", "===triggers from binding===") + line(a_time, "info", "===final triggers===") +
		       line(a_time, "info", " 1: NPCJump") + line(a_time, "info", "==== END Sync_Clip, prefix \"NPC\" ====");
	}

	class FollowedFile : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			folder = std::filesystem::path{::testing::TempDir()} /
			         fmt::format("follow-{}", ::testing::UnitTest::GetInstance()->current_test_info()->name());
			std::filesystem::remove_all(folder);
			std::filesystem::create_directories(folder);
			file = folder / "TandemCueMenderWrightlyDoven.log";
		}
		void TearDown() override { std::filesystem::remove_all(folder); }

		void write(const std::string& a_text, std::ios::openmode a_mode = std::ios::trunc)
		{
			std::ofstream out{file, std::ios::binary | a_mode};
			out << a_text;
		}
		void append(const std::string& a_text) { write(a_text, std::ios::app); }
		// Written beside and renamed over the log, as a new file.
		void replace(const std::string& a_text)
		{
			const auto beside = folder / "new.log";
			std::ofstream{beside, std::ios::binary} << a_text;
			std::filesystem::rename(beside, file);
		}

		std::filesystem::path folder;
		std::filesystem::path file;
	};
} // namespace

// The events are what --log sums up, handed on once each by the line that completes them, and
// handing them on changes nothing of the summary.
TEST(LogEvents, EachEventOnceFromTheLineThatCompletesIt)
{
	const auto text = start_of_run("10:00:00.000") + fixup_block("10:00:01.000") + activation("10:00:02.000") +
	                  line("10:00:03.000", "info", "a line of another kind") +
	                  line("10:00:04.000", "critical", "failed to open address library file") + "second line\r\n";
	Recorder recorder;
	LogSummariser summariser;
	summariser.set_events(&recorder);
	LineSplitter splitter;
	const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) { summariser.line(a_line, a_length); };
	// In pieces, as a follower reads them, with an open fatal report handed on at the end of each.
	for (std::size_t at = 0; at < text.size(); at += 7) {
		splitter.feed(std::string_view{text}.substr(at, 7), on_line);
		summariser.hand_on_open_events();
	}
	const auto summary = summariser.finish();
	const std::vector<std::string> expected{
	    "installation complete",
	    "fixup Sync_Clip line 4 rewrites 1 problems 1",
	    "activation Sync_Clip 1 line 8 final 1 problems 0",
	    "unknown 18",
	    "fatal [critical] failed to open address library file",
	};
	// The fatal report is handed on once, as soon as it is read; its second line came later.
	EXPECT_EQ(recorder.said, expected);
	EXPECT_EQ(format_log_text(summary), format_log_text(summarise_log(text)));
}

TEST(LogEvents, AnInstallationThatLeftPatchesOutAndAFixUpWithoutFailures)
{
	const auto text =
	    line("10:00:00.000", "info", "TandemCueMenderWrightlyDoven v0-2-0-0") +
	    line("10:00:00.000", "info", "Hooking...") + line("10:00:00.000", "error", "1 of 5 patches were not written") +
	    line("10:00:01.000", "info", "    == fixing up sync clip triggers in Sync_Clip, prefix \"NPC\" ==") +
	    line("10:00:01.000", "info", "    NPCAttack -> Attack") + line("10:00:01.000", "info", "    == done ==");
	Recorder recorder;
	LogSummariser summariser;
	summariser.set_events(&recorder);
	LineSplitter splitter;
	splitter.feed(text, [&](std::string_view a_line, std::uint64_t a_length) { summariser.line(a_line, a_length); });
	EXPECT_EQ(recorder.said, std::vector<std::string>{"installation incomplete"});
}

// A snapshot is the summary finish() gives at that point, and the summariser goes on.
TEST(LogEvents, ASnapshotLeavesTheSummariserGoingOn)
{
	const auto first = start_of_run("10:00:00.000") + activation("10:00:01.000");
	const auto second = activation("10:00:02.000");
	LogSummariser summariser;
	LineSplitter splitter;
	const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) { summariser.line(a_line, a_length); };
	splitter.feed(first, on_line);
	EXPECT_EQ(format_log_text(summariser.snapshot()), format_log_text(summarise_log(first)));
	splitter.feed(second, on_line);
	EXPECT_EQ(format_log_text(summariser.finish()), format_log_text(summarise_log(first + second)));
}

// What the log held when the follower began is one account; what comes after, event by event.
TEST_F(FollowedFile, WhatTheLogHeldIsOneAccountThenEachEvent)
{
	write(start_of_run("10:00:00.000") + activation("10:00:01.000"));
	Recorder recorder;
	LogFollower follower{file, recorder};
	EXPECT_FALSE(follower.look());
	EXPECT_EQ(recorder.take(), std::vector<std::string>{"so far 13 lines 1 activations 0 problems"});
	EXPECT_FALSE(follower.look());
	EXPECT_TRUE(recorder.take().empty()) << "nothing is said twice";
	// Half an activation, a pause, and the rest: said once, when its END is written.
	const auto next = activation("10:00:02.000");
	append(next.substr(0, next.size() / 2));
	EXPECT_FALSE(follower.look());
	EXPECT_TRUE(recorder.take().empty());
	append(next.substr(next.size() / 2));
	EXPECT_FALSE(follower.look());
	EXPECT_EQ(recorder.take(), std::vector<std::string>{"activation Sync_Clip 2 line 14 final 1 problems 0"});
	EXPECT_EQ(follower.stop(), 0);
	EXPECT_EQ(recorder.take(), std::vector<std::string>{"summary 23 lines"});
}

// Each way the game starts its log again makes a new run, whatever its size, and the old run's
// line under way is dropped, not joined to the new one's.
TEST_F(FollowedFile, EachRestartBeginsANewRun)
{
	const auto old_run = start_of_run("10:00:00.000") + "[2027-01-05 10:00:00.500] [info] [264] ==== STA";
	struct Case
	{
		const char* name;
		std::function<void()> change;
		std::vector<std::string> said;
	};
	// Longer than the old run, so that its size alone would not tell.
	const auto new_run = start_of_run("11:00:00.000") + fixup_block("11:00:01.000") + activation("11:00:02.000");
	const std::vector<std::string> restarted{
	    "dropped [2027-01-05 10:00:00.500] [info] [264] ==== STA 47",
	    "summary 3 lines",
	    "restart 2027-01-05 11:00:00.000 the log's first line is another",
	    "installation complete",
	    "fixup Sync_Clip line 4 rewrites 1 problems 1",
	    "activation Sync_Clip 1 line 8 final 1 problems 0",
	};
	const std::vector<Case> cases{
	    {"truncated and written again", [&] { write(new_run); }, restarted},
	    {"replaced by a new file", [&] { replace(new_run); }, restarted},
	    {"shorter than what was read",
	     [&] { write(start_of_run("10:00:00.000").substr(0, 40)); },
	     {"dropped [2027-01-05 10:00:00.500] [info] [264] ==== STA 47", "summary 3 lines"}},
	    {"emptied",
	     [&] { write(""); },
	     {"dropped [2027-01-05 10:00:00.500] [info] [264] ==== STA 47", "summary 3 lines"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		write(old_run);
		Recorder recorder;
		LogFollower follower{file, recorder};
		EXPECT_FALSE(follower.look());
		recorder.take();
		c.change();
		EXPECT_FALSE(follower.look());
		EXPECT_EQ(recorder.take(), c.said);
		EXPECT_EQ(follower.runs(), 2U);
		// Before the new run's first line is written the restart is not said; then with its time,
		// before anything of the run.
		write(start_of_run("10:00:00.000"));
		EXPECT_FALSE(follower.look());
		const auto said = recorder.take();
		if (c.said.size() == 2) {
			EXPECT_EQ(said,
			          (std::vector<std::string>{"restart 2027-01-05 10:00:00.000 the log is shorter than what was read",
			                                    "installation complete"}));
		}
		EXPECT_EQ(follower.stop(), 0);
	}
}

// A log that is not there is waited for, said once; deleted, it is waited for again, and the one
// the game writes next is a new run.
TEST_F(FollowedFile, AMissingOrDeletedLogIsWaitedFor)
{
	Recorder recorder;
	LogFollower follower{file, recorder};
	EXPECT_FALSE(follower.look());
	EXPECT_FALSE(follower.look());
	EXPECT_EQ(recorder.take(), std::vector<std::string>{"waiting 1 first"});
	// Appeared after the follower began: everything in it is new.
	write(start_of_run("10:00:00.000"));
	EXPECT_FALSE(follower.look());
	EXPECT_EQ(recorder.take(), std::vector<std::string>{"installation complete"});
	std::filesystem::remove(file);
	EXPECT_FALSE(follower.look());
	EXPECT_EQ(recorder.take(), std::vector<std::string>{"waiting 1 again"});
	write(start_of_run("10:05:00.000"));
	EXPECT_FALSE(follower.look());
	EXPECT_EQ(recorder.take(), (std::vector<std::string>{
	                               "summary 3 lines", "restart 2027-01-05 10:05:00.000 the log's first line is another",
	                               "installation complete"}));
	// A folder in the log's place is not read.
	std::filesystem::remove(file);
	std::filesystem::create_directory(file);
	EXPECT_FALSE(follower.look());
	EXPECT_EQ(recorder.take(), std::vector<std::string>{"waiting 3 again"});
	EXPECT_EQ(follower.stop(), 0);
}

// One look reads a bounded piece, and says when more is waiting.
TEST_F(FollowedFile, ALookReadsABoundedPiece)
{
	std::string text = start_of_run("10:00:00.000");
	while (text.size() < LogFollower::look_bytes + 1000) {
		text += activation("10:00:01.000");
	}
	write(text);
	Recorder recorder;
	LogFollower follower{file, recorder};
	EXPECT_TRUE(follower.look());
	EXPECT_TRUE(recorder.take().empty());
	EXPECT_FALSE(follower.look());
	const auto said = recorder.take();
	ASSERT_EQ(said.size(), 1U);
	EXPECT_TRUE(said.front().starts_with("so far ")) << said.front();
}

// What a log holds reaches the words and the JSON Lines as text: an escape sequence or a CR in a
// clip's name, an event or an unknown line is shown, never sent to the terminal, and each JSON
// line is one object.
TEST_F(FollowedFile, TextFromTheLogIsShownNotSent)
{
	const std::string hostile = "Clip\x1b]0;owned\x07\r";
	const auto text =
	    start_of_run("10:00:00.000") + line("10:00:01.000", "info", "==== START " + hostile + ", prefix \"NPC\" ====") +
	    line("10:00:01.000", "info", "===triggers pre activation===") + line("10:00:01.000", "info", " 1: NPC\x1b[2J") +
	    line("10:00:01.000", "info", "===final triggers===") + line("10:00:01.000", "info", " 1: NPC\x1b[2J") +
	    line("10:00:01.000", "info", "==== END " + hostile + ", prefix \"NPC\" ====") + "\x1b[31mred\r\n";
	for (const bool json : {false, true}) {
		SCOPED_TRACE(json ? "JSON Lines" : "words");
		std::filesystem::remove(file);
		std::string said;
		FollowOutput out{[&](std::string_view a_text) {
			said += a_text;
			return true;
		}};
		FollowReport report{out, json, {tcmwd::check::utf8(file), std::nullopt, {}}};
		LogFollower follower{file, report};
		EXPECT_FALSE(follower.look());
		write(text);
		EXPECT_FALSE(follower.look());
		EXPECT_EQ(follower.stop(), 0);
		EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
		EXPECT_EQ(said.find('\r'), std::string::npos) << said;
		EXPECT_EQ(said.find('\x07'), std::string::npos) << said;
		if (json) {
			std::istringstream lines{said};
			for (std::string one; std::getline(lines, one);) {
				EXPECT_TRUE(nlohmann::json::parse(one, nullptr, false).is_object()) << one;
			}
		} else {
			EXPECT_NE(said.find("activation of Clip\u241b]0;owned\u2407\u240d, prefix \"NPC\""), std::string::npos)
			    << said;
			EXPECT_NE(said.find("Line 10 is not one the plugin writes: \u241b[31mred"), std::string::npos) << said;
		}
	}
}
