// The real program following a log while a writer appends to it, pauses, truncates it, replaces it
// and deletes it, as the game's log sink and its next start do: every event said once, a new run at
// each restart, JSON Lines a tool can read back, and the ends: Ctrl+C, SIGTERM, a closed output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "AddressLibraryWriter.h"
#include "GameFolder.h"
#include "REL/AddressLibraryNames.h"
#include "RunChecker.h"
#include "TestData.h"

using tcmwd::check::test::program;

namespace
{
	using json = nlohmann::json;
	// How long a test waits for a line before it fails: a bound on a hang, not a measure of speed.
	constexpr auto patience = std::chrono::seconds(30);

	std::string line(std::string_view a_time, std::string_view a_level, std::string_view a_message)
	{
		return fmt::format("[2027-01-05 {}] [{}] [264] {}\r\n", a_time, a_level, a_message);
	}

	std::string start_of_run(std::string_view a_time)
	{
		return line(a_time, "info", "TandemCueMenderWrightlyDoven v0-2-0-0") + line(a_time, "info", "Hooking...") +
		       line(a_time, "info", "...success");
	}

	// An activation whose final trigger still carries the prefix, and no line says why; or, with
	// a_final "Jump", one whose trigger was rewritten.
	std::string activation(std::string_view a_time, std::string_view a_final = "NPCJump")
	{
		return line(a_time, "info", "==== START Sync_Clip, prefix \"NPC\" ====") +
		       line(a_time, "info", "===triggers pre activation===") + line(a_time, "info", " 1: NPCJump") +
		       line(a_time, "info", "===activating synchronized clip===") +
		       line(a_time, "info", "===done activating===") + line(a_time, "info", "===original triggers===") +
		       line(a_time, "info", "===triggers from binding===") + line(a_time, "info", "===final triggers===") +
		       line(a_time, "info", fmt::format(" 1: {}", a_final)) +
		       line(a_time, "info", "==== END Sync_Clip, prefix \"NPC\" ====");
	}

	std::string fixup_block(std::string_view a_time)
	{
		return line(a_time, "info", "    == fixing up sync clip triggers in Sync_Clip, prefix \"NPC\" ==") +
		       line(a_time, "info", "    NPCAttack -> Attack") + line(a_time, "error", "    no match for Jump") +
		       line(a_time, "info", "    == done ==");
	}

	// The program started with its output on a pipe, read line by line.
	class Follower
	{
	public:
		// With a_home, HOME names it and the program starts in it.
		explicit Follower(std::vector<std::string> a_args, const std::optional<std::filesystem::path>& a_home = {})
		{
			auto environment = tcmwd::check::test::child_environment(a_home);
			const auto envp = tcmwd::check::test::exec_list(environment);
			const auto folder = a_home ? a_home->string() : std::string{};
			const auto path = program();
			std::vector<std::string> texts{path};
			texts.insert(texts.end(), a_args.begin(), a_args.end());
			const auto argv = tcmwd::check::test::exec_list(texts);
			int out[2];
			int err[2];
			if (pipe(out) != 0 || pipe(err) != 0) {
				throw std::runtime_error("pipe failed");
			}
			_pid = fork();
			if (_pid == 0) {
				dup2(out[1], STDOUT_FILENO);
				dup2(err[1], STDERR_FILENO);
				close(out[0]);
				close(out[1]);
				close(err[0]);
				close(err[1]);
				if (!folder.empty() && chdir(folder.c_str()) != 0) {
					_exit(98);
				}
				execve(path.c_str(), argv.data(), envp.data());
				_exit(97);
			}
			close(out[1]);
			close(err[1]);
			_out = out[0];
			_err = err[0];
		}
		~Follower()
		{
			if (_pid > 0) {
				kill(_pid, SIGKILL);
				waitpid(_pid, nullptr, 0);
			}
			close_output();
			close(_err);
		}
		Follower(const Follower&) = delete;
		Follower& operator=(const Follower&) = delete;

		// The next whole line; empty at the output's end or when none comes in time.
		std::optional<std::string> next_line()
		{
			const auto until = std::chrono::steady_clock::now() + patience;
			while (true) {
				if (const auto end = _pending.find('\n'); end != std::string::npos) {
					auto text = _pending.substr(0, end);
					_pending.erase(0, end + 1);
					all.push_back(text);
					return text;
				}
				const auto left =
				    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
				if (left.count() <= 0 || _out < 0) {
					return std::nullopt;
				}
				pollfd wait{_out, POLLIN, 0};
				if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
					continue;
				}
				char buffer[4096];
				const auto got = read(_out, buffer, sizeof buffer);
				if (got <= 0) {
					return std::nullopt;
				}
				_pending.append(buffer, static_cast<std::size_t>(got));
			}
		}

		// The lines up to the first that a_wanted accepts, that one included.
		template <class Wanted> std::optional<std::string> until(Wanted&& a_wanted)
		{
			while (const auto text = next_line()) {
				if (a_wanted(*text)) {
					return text;
				}
			}
			return std::nullopt;
		}

		std::optional<std::string> until_text(std::string_view a_part)
		{
			return until([&](const std::string& a_line) { return a_line.find(a_part) != std::string::npos; });
		}

		std::optional<json> until_event(std::string_view a_event)
		{
			const auto text = until([&](const std::string& a_line) {
				const auto object = json::parse(a_line, nullptr, false);
				return object.is_object() && object.value("event", "") == a_event;
			});
			return text ? std::optional{json::parse(*text)} : std::nullopt;
		}

		// Sends a_signal and reads the rest; the exit status.
		int stop(int a_signal)
		{
			kill(_pid, a_signal);
			while (next_line()) {
			}
			return finish();
		}

		// Waits for the program to end by itself; its exit code, or -signal when a signal ended it.
		int finish()
		{
			int status = 0;
			const auto until = std::chrono::steady_clock::now() + patience;
			while (waitpid(_pid, &status, WNOHANG) == 0) {
				if (std::chrono::steady_clock::now() > until) {
					return -1000;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			_pid = -1;
			return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
		}

		std::string error_output()
		{
			std::string text;
			char buffer[4096];
			fcntl(_err, F_SETFL, O_NONBLOCK);
			for (ssize_t got; (got = read(_err, buffer, sizeof buffer)) > 0;) {
				text.append(buffer, static_cast<std::size_t>(got));
			}
			return text;
		}

		void close_output()
		{
			if (_out >= 0) {
				close(_out);
				_out = -1;
			}
		}

		std::vector<std::string> all; // every line read

	private:
		pid_t _pid{-1};
		int _out{-1};
		int _err{-1};
		std::string _pending;
	};

	class FollowProgram : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			folder = std::filesystem::temp_directory_path() /
			         fmt::format("tcmwd-check-follow-{}-{}", getpid(),
			                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
			std::filesystem::remove_all(folder);
			std::filesystem::create_directories(folder);
			log = folder / "My Games" / "TandemCueMenderWrightlyDoven.log";
			std::filesystem::create_directories(log.parent_path());
		}
		void TearDown() override { std::filesystem::remove_all(folder); }

		void write(const std::string& a_text, std::ios::openmode a_mode = std::ios::trunc) const
		{
			std::ofstream out{log, std::ios::binary | a_mode};
			out << a_text;
		}
		void append(const std::string& a_text) const { write(a_text, std::ios::app); }

		std::filesystem::path folder;
		std::filesystem::path log;
	};
} // namespace

// A log that is not there yet, two runs, a replaced file with a line cut short, a deleted one: each
// event once, as JSON Lines, each a whole object of a kind the documentation names.
TEST_F(FollowProgram, JsonLinesThroughEveryRestart)
{
	Follower follower{{"--log-file", log.string(), "--follow", "--json"}};
	const auto waiting = follower.until_event("following");
	ASSERT_TRUE(waiting);
	EXPECT_EQ((*waiting)["state"], "following");
	ASSERT_TRUE(follower.until_event("following"));

	write(start_of_run("10:00:00.000") + fixup_block("10:00:01.000"));
	ASSERT_TRUE(follower.until_event("installation"));
	const auto fixup = follower.until_event("fixup");
	ASSERT_TRUE(fixup);
	EXPECT_EQ((*fixup)["failures"][0]["message"], "no match for Jump");
	EXPECT_EQ((*fixup)["rewrites"], 1);
	// An activation written in two pieces with a pause between them.
	const auto next = activation("10:00:02.000");
	append(next.substr(0, next.size() / 2));
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	append(next.substr(next.size() / 2));
	const auto first = follower.until_event("activation");
	ASSERT_TRUE(first);
	EXPECT_EQ((*first)["clip"], "Sync_Clip");
	EXPECT_EQ((*first)["not_rewritten"], 1);
	EXPECT_EQ((*first)["failed_triggers"][0]["event"], "NPCJump");
	EXPECT_TRUE((*first)["since_previous_run"].is_null()) << "no run before it";

	// The game starts again: the log truncated and begun afresh, a line left under way. The author
	// mended the trigger, and the activation says so.
	write(start_of_run("11:00:00.000") + activation("11:00:01.000", "Jump") +
	      "[2027-01-05 11:00:02.000] [info] [264] ==== ST");
	const auto mended = follower.until_event("activation");
	ASSERT_TRUE(mended);
	EXPECT_EQ((*mended)["not_rewritten"], 0);
	EXPECT_EQ((*mended)["since_previous_run"]["as_before"], false) << *mended;
	EXPECT_EQ((*mended)["since_previous_run"]["changes"][0]["change"], "mended") << *mended;
	// Replaced by a new file: the cut line is dropped, not joined to the new run's first.
	const auto beside = folder / "new.log";
	std::ofstream{beside, std::ios::binary} << start_of_run("12:00:00.000");
	std::filesystem::rename(beside, log);
	const auto restart = follower.until_event("restart");
	ASSERT_TRUE(restart);
	EXPECT_EQ((*restart)["time"], "2027-01-05 12:00:00.000");
	EXPECT_EQ((*restart)["dropped_line"]["text"], "[2027-01-05 11:00:02.000] [info] [264] ==== ST");
	ASSERT_TRUE(follower.until_event("installation"));

	std::filesystem::remove(log);
	const auto gone = follower.until_event("following");
	ASSERT_TRUE(gone);
	EXPECT_EQ((*gone)["state"], "waiting");
	write(start_of_run("13:00:00.000") + activation("13:00:01.000"));
	const auto last = follower.until_event("activation");
	ASSERT_TRUE(last);
	EXPECT_TRUE((*last)["since_previous_run"].is_null()) << "the run before played no clip";
	EXPECT_EQ(follower.stop(SIGINT), 0);

	const std::set<std::string> kinds{"following", "run",     "installation", "activation", "fixup",
	                                  "fatal",     "unknown", "restart",      "summary",    "stopped"};
	std::vector<std::string> events;
	for (const auto& text : follower.all) {
		const auto object = json::parse(text, nullptr, false);
		ASSERT_TRUE(object.is_object()) << text;
		ASSERT_TRUE(kinds.contains(object.value("event", ""))) << text;
		if (object["event"] != "following") {
			events.push_back(object["event"]);
		}
	}
	const std::vector<std::string> expected{"installation", "fixup",        "activation", "summary",
	                                        "restart",      "installation", "activation", "summary",
	                                        "restart",      "installation", "summary",    "restart",
	                                        "installation", "activation",   "summary",    "stopped"};
	EXPECT_EQ(events, expected);
	const auto stopped = json::parse(follower.all.back());
	EXPECT_EQ(stopped["runs"], 4);
	EXPECT_EQ(stopped["activations"], 3);
	EXPECT_EQ(stopped["exit_code"], 0);
}

// In words: what it follows and how to stop, one line for what the log holds, each new
// activation with its trigger that was not rewritten, and at the stop the run's summary.
TEST_F(FollowProgram, WordsForAnAuthor)
{
	write(start_of_run("10:00:00.000") + activation("10:00:01.000"));
	Follower follower{{"--log-file", log.string(), "--follow"}};
	const auto first = follower.next_line();
	ASSERT_TRUE(first);
	EXPECT_TRUE(first->starts_with("Following " + log.string())) << *first;
	EXPECT_NE(first->find("Ctrl+C stops"), std::string::npos) << *first;
	const auto so_far = follower.next_line();
	ASSERT_TRUE(so_far);
	EXPECT_EQ(*so_far, "So far: the run of TandemCueMenderWrightlyDoven v0-2-0-0 begun at 2027-01-05 "
	                   "10:00:00.000: 13 lines, 1 clip, 1 activation, 0 problem lines.");
	append(activation("10:00:05.000"));
	const auto said = follower.until_text(" activation of Sync_Clip");
	ASSERT_TRUE(said);
	EXPECT_TRUE(said->starts_with("2027-01-05 10:00:05.000 activation of Sync_Clip, prefix \"NPC\" on thread 264 "
	                              "(line 14; activated 2 times)"))
	    << *said;
	const auto trigger = follower.next_line();
	ASSERT_TRUE(trigger);
	EXPECT_TRUE(trigger->starts_with("  not rewritten: 1: NPCJump: it still carries the prefix")) << *trigger;
	// The game started again, and the clip did as before.
	write(start_of_run("11:00:00.000") + activation("11:00:01.000"));
	ASSERT_TRUE(follower.until_text("The game started again at 2027-01-05 11:00:00.000"));
	ASSERT_TRUE(follower.until_text("2027-01-05 11:00:01.000 activation of Sync_Clip"));
	ASSERT_TRUE(follower.until_text("  not rewritten: 1: NPCJump"));
	const auto compared = follower.next_line();
	ASSERT_TRUE(compared);
	EXPECT_EQ(*compared, "  since the run before: as before");
	EXPECT_EQ(follower.stop(SIGTERM), 0);
	const auto summary = std::find(follower.all.begin(), follower.all.end(), "Summary of the run:");
	ASSERT_NE(summary, follower.all.end());
	EXPECT_NE(
	    std::find(summary, follower.all.end(), "Clip Sync_Clip, prefix \"NPC\": prepared 0 times, activated 2 times"),
	    follower.all.end());
	EXPECT_TRUE(follower.all.back().starts_with("Stopped following")) << follower.all.back();
}

// The exit code at the stop is --log's for the last run.
TEST_F(FollowProgram, TheExitCodeIsTheLastRunsAsLogGivesIt)
{
	struct Case
	{
		const char* name;
		int signal;
		std::optional<std::string> text; // absent: the log never appears
		int code;
	};
	const std::vector<Case> cases{
	    {"the plugin's log, Ctrl+C", SIGINT, start_of_run("10:00:00.000"), 0},
	    {"another program's log, SIGTERM", SIGTERM, std::string{"a line\nanother\n"}, 1},
	    {"no log ever", SIGINT, std::nullopt, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(log);
		if (c.text) {
			write(*c.text);
		}
		Follower follower{{"--log-file", log.string(), "--follow", "--json"}};
		ASSERT_TRUE(follower.until_event(c.text ? "run" : "following"));
		EXPECT_EQ(follower.stop(c.signal), c.code);
		ASSERT_FALSE(follower.all.empty());
		EXPECT_EQ(json::parse(follower.all.back())["event"], "stopped");
	}
}

// Piped into a reader that goes away (head), it ends by itself at its next line, quietly.
TEST_F(FollowProgram, AClosedOutputEndsItQuietly)
{
	write(start_of_run("10:00:00.000"));
	Follower follower{{"--log-file", log.string(), "--follow"}};
	ASSERT_TRUE(follower.next_line());
	follower.close_output();
	append(activation("10:00:01.000"));
	EXPECT_EQ(follower.finish(), 0);
	EXPECT_EQ(follower.error_output(), "");
}

namespace
{
	// A game of the Special Edition in a Steam library (a_library relative to a_home), with an
	// address library of every id the plugin resolves; its log lies in the library's Proton prefix.
	std::filesystem::path write_game(const tcmwd::check::test::GameFolder& a_home, const std::string& a_library)
	{
		const auto folder = a_library + "/steamapps/common/Skyrim Special Edition";
		const REL::Version version{1, 5, 97, 0};
		tcmwd::check::test::PeOptions exe;
		exe.product_version = version.to_string(".");
		a_home.write_exe(folder + "/SkyrimSE.exe", exe);
		a_home.write(folder + "/" + REL::address_library_path(REL::Runtime::SE, version),
		             tcmwd::test::write_binary_library(REL::address_library_format(REL::Runtime::SE), version,
		                                               tcmwd::check::test::plugin_entries(REL::Runtime::SE)));
		a_home.write(a_library + "/steamapps/appmanifest_489830.acf",
		             "\"AppState\" { \"appid\" \"489830\" \"installdir\" \"Skyrim Special Edition\" }");
		return std::filesystem::weakly_canonical(a_home.path() / a_library) /
		       "steamapps/compatdata/489830/pfx/drive_c/users/steamuser/Documents/My Games/Skyrim Special Edition/SKSE/"
		       "TandemCueMenderWrightlyDoven.log";
	}
} // namespace

// Each game's log, found as --log finds it: each line says which game, and the exit code is the
// highest of the last runs'.
TEST(FollowGames, EachLineSaysWhichGame)
{
	struct Case
	{
		const char* name;
		bool second_log; // the second game's log appears while followed
		int code;
	};
	const std::vector<Case> cases{{"both games' logs", true, 0}, {"the second game never ran", false, 1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const tcmwd::check::test::GameFolder home;
		const std::string steam = ".local/share/Steam";
		const auto first = write_game(home, steam);
		const auto second = write_game(home, "Games");
		home.write(steam + "/steamapps/libraryfolders.vdf",
		           "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + (home.path() / steam).string() +
		               "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + (home.path() / "Games").string() + "\"\n\t}\n}\n");
		std::filesystem::create_directories(first.parent_path());
		std::ofstream{first, std::ios::binary} << start_of_run("10:00:00.000");

		Follower follower{{"--log", "--follow"}, home.path()};
		ASSERT_TRUE(follower.until_text("[game 1] So far: the run of TandemCueMenderWrightlyDoven"));
		ASSERT_TRUE(follower.until_text("[game 2] Waiting for " + second.string()));
		if (c.second_log) {
			std::filesystem::create_directories(second.parent_path());
			std::ofstream{second, std::ios::binary} << start_of_run("11:00:00.000") + activation("11:00:01.000");
			ASSERT_TRUE(follower.until_text("[game 2] 2027-01-05 11:00:01.000 activation of Sync_Clip"));
		}
		EXPECT_EQ(follower.stop(SIGINT), c.code);
		EXPECT_TRUE(follower.all.back().starts_with("[game 2] Stopped following")) << follower.all.back();
		for (const auto& text : follower.all) {
			EXPECT_TRUE(text.starts_with("[game 1] ") || text.starts_with("[game 2] ")) << text;
		}
	}
}

// The page followed never goes over the log it follows: refused before anything is followed, and
// the log left as it was.
TEST_F(FollowProgram, APageOverTheLogIsRefused)
{
	const auto text = start_of_run("10:00:00.000");
	write(text);
	const auto answer =
	    tcmwd::check::test::run_checker({"--log-file", log.string(), "--follow", "--html", log.string()});
	EXPECT_EQ(answer.code, 2u) << answer.output;
	std::ifstream in{log, std::ios::binary};
	const std::string kept{std::istreambuf_iterator<char>{in}, {}};
	EXPECT_EQ(kept, text);
}
