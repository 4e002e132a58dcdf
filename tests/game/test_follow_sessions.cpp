// The checker follows the log while the real plugin writes it, in two game sessions in a row: the
// follower is started first and holds the log only while it reads, so that the plugin opens and
// truncates it at each start as if nobody read it, and every line of both sessions is reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFolder.h"
#include "GameSession.h"
#include "LogReader.h"
#include "program/Child.h"

using tcmwd::check::test::Child;
using tcmwd::check::test::Start;
using tcmwd::game::run_session;
using tcmwd::game::UniqueGameFolder;

namespace
{
	// The follower's JSON Lines of one kind of event.
	std::vector<nlohmann::json> events(const std::string& a_output, std::string_view a_event)
	{
		std::vector<nlohmann::json> out;
		std::istringstream lines{a_output};
		for (std::string line; std::getline(lines, line);) {
			auto object = nlohmann::json::parse(line, nullptr, false);
			if (object.is_object() && object.value("event", "") == a_event) {
				out.push_back(std::move(object));
			}
		}
		return out;
	}

	// Waits until the follower said a_count events of a kind (or ended, or the hang guard ran out).
	bool wait_for_events(Child& a_child, std::string_view a_event, std::size_t a_count)
	{
		const auto until =
		    std::chrono::steady_clock::now() + std::chrono::milliseconds{tcmwd::check::test::hang_guard_ms};
		while (std::chrono::steady_clock::now() < until && a_child.running()) {
			if (events(a_child.output(), a_event).size() >= a_count) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds{20});
		}
		return events(a_child.output(), a_event).size() >= a_count;
	}

	std::vector<std::string> lines_of(const std::filesystem::path& a_log)
	{
		std::string error;
		auto messages = tcmwd::game::log_messages(a_log, error);
		EXPECT_EQ(error, "");
		return messages;
	}
} // namespace

TEST(FollowSessions, TwoSessionsInARowLoseNoLine)
{
	const UniqueGameFolder folder{"follow"};
	const auto log = folder.log_file();
	Child follower{Start::own_console, L"--log-file \"" + log.wstring() + L"\" --follow --json --no-wait"};
	// Started first: the log is not there yet.
	ASSERT_TRUE(wait_for_events(follower, "following", 2)) << follower.output();
	ASSERT_EQ(events(follower.output(), "following")[1]["state"], "waiting");

	const auto first = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .faultyTriggers = true});
	ASSERT_EQ(first.exit_code, 0u) << first.output;
	const auto firstLines = lines_of(log);
	ASSERT_TRUE(wait_for_events(follower, "activation", 1)) << follower.output();

	// The second session's log sink opens the same file and truncates it.
	const auto second = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .faultyTriggers = true});
	ASSERT_EQ(second.exit_code, 0u) << second.output;
	const auto secondLines = lines_of(log);
	ASSERT_TRUE(wait_for_events(follower, "activation", 2)) << follower.output();
	// The plugin opened its log both times: each session's begins with its version line.
	ASSERT_FALSE(firstLines.empty());
	ASSERT_FALSE(secondLines.empty());
	EXPECT_EQ(firstLines.front(), "[info] " + tcmwd::game::version_message());
	EXPECT_EQ(secondLines.front(), "[info] " + tcmwd::game::version_message());

	// Nothing holds the log between looks, so it can be deleted; the next one ends the second run.
	std::filesystem::remove(log);
	std::ofstream{log, std::ios::binary} << "[2030-01-01 00:00:00.000] [info] [1] " << tcmwd::game::version_message()
	                                     << "\r\n";
	ASSERT_TRUE(wait_for_events(follower, "summary", 2)) << follower.output();
	const auto output = follower.output();
	follower.terminate();

	const auto summaries = events(output, "summary");
	const auto restarts = events(output, "restart");
	ASSERT_EQ(restarts.size(), 2u) << output;
	EXPECT_TRUE(restarts[0]["dropped_line"].is_null());
	EXPECT_EQ(restarts[1]["time"], "2030-01-01 00:00:00.000");
	// Every line of each session, and each session's one activation once.
	for (std::size_t run = 0; run < 2; ++run) {
		SCOPED_TRACE(run);
		const auto& summary = summaries[run];
		EXPECT_EQ(summary["run"]["lines"], (run == 0 ? firstLines : secondLines).size());
		EXPECT_EQ(summary["run"]["log_lines"], summary["run"]["lines"]);
		EXPECT_EQ(summary["unknown_lines"]["count"], 0);
		EXPECT_FALSE(summary["run"]["cut_last_line"].get<bool>());
		ASSERT_EQ(summary["clips"].size(), 1u);
		EXPECT_EQ(summary["clips"][0]["activated"], 1);
	}
	const auto activations = events(output, "activation");
	ASSERT_EQ(activations.size(), 2u);
	for (const auto& activation : activations) {
		EXPECT_EQ(activation["clip"], "Sync_Clip");
		EXPECT_GT(activation["failed"].get<int>(), 0) << activation;
	}
	EXPECT_EQ(events(output, "installation").size(), 2u);
}

// Ctrl+C ends the follower through the console's control handler, with the run's summary and its
// last line, and --log's exit code.
TEST(FollowSessions, TheConsolesControlEventEndsIt)
{
	// The event goes through a console the follower shares: this program's, made when it has none.
	AllocConsole();
	const UniqueGameFolder folder{"follow stop"};
	const auto log = folder.log_file();
	std::filesystem::create_directories(log.parent_path());
	std::ofstream{log, std::ios::binary} << "[2030-01-01 00:00:00.000] [info] [1] " << tcmwd::game::version_message()
	                                     << "\r\n";
	SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
	HANDLE outRead = nullptr;
	HANDLE outWrite = nullptr;
	ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
	SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdOutput = outWrite;
	startup.hStdError = outWrite;
	std::wstring command =
	    L"\"" + tcmwd::check::test::program() + L"\" --log-file \"" + log.wstring() + L"\" --follow --json --no-wait";
	PROCESS_INFORMATION info{};
	ASSERT_TRUE(tcmwd::test::start_process(nullptr, command, TRUE, 0, nullptr, nullptr, startup, info));
	CloseHandle(outWrite);
	CloseHandle(info.hThread);
	std::mutex mutex;
	std::string output;
	std::thread reader{[&] {
		char buffer[4096];
		DWORD got = 0;
		while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0) {
			const std::lock_guard lock{mutex};
			output.append(buffer, got);
		}
	}};
	const auto said = [&] {
		const std::lock_guard lock{mutex};
		return output;
	};
	// Once it has said what the log holds, the event.
	const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds{tcmwd::check::test::hang_guard_ms};
	while (events(said(), "run").empty() && std::chrono::steady_clock::now() < until &&
	       WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
		std::this_thread::sleep_for(std::chrono::milliseconds{10});
	}
	// Ctrl+C goes to every process of the console: this one lets it pass.
	SetConsoleCtrlHandler(nullptr, TRUE);
	const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
	const auto error = GetLastError();
	const bool ended = sent && WaitForSingleObject(info.hProcess, tcmwd::check::test::hang_guard_ms) == WAIT_OBJECT_0;
	if (!ended) {
		TerminateProcess(info.hProcess, 99);
		WaitForSingleObject(info.hProcess, INFINITE);
	}
	DWORD code = 0;
	GetExitCodeProcess(info.hProcess, &code);
	CloseHandle(info.hProcess);
	reader.join();
	CloseHandle(outRead);
	if (!sent) {
		GTEST_SKIP() << "the system refuses to send the console's control event from here (error " << error
		             << "; wine without a console of its own does)";
	}
	ASSERT_TRUE(ended) << output;
	EXPECT_EQ(code, 0u) << output;
	EXPECT_EQ(events(output, "summary").size(), 1u) << output;
	const auto stopped = events(output, "stopped");
	ASSERT_EQ(stopped.size(), 1u) << output;
	EXPECT_EQ(stopped[0]["exit_code"], 0);
}
