// What the real program prints to the terminal of an author reading a stranger's log, and of a
// player whose folder names hold anything: every log's summary says what the log says, no control
// character reaches the terminal, and a page that cannot be written is said on the error stream.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "REL/IDDatabaseMessages.h"
#include "RunChecker.h"
#include "TestData.h"

using tcmwd::check::test::run_checker;
using tcmwd::check::test::utf8;

namespace
{
	constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;

	// A log file in the system's temporary folder, removed afterwards; its lines are given whole,
	// each line's end as the plugin writes it (CR LF) unless it holds one of its own.
	class TestLog
	{
	public:
		TestLog(std::string_view a_name, const std::vector<std::string>& a_lines)
		    : _path(std::filesystem::temp_directory_path() / ("tcmwd-check-terminal-" + std::string{a_name} + ".log"))
		{
			std::string text;
			for (const auto& line : a_lines) {
				text += line;
				if (!line.ends_with('\n')) {
					text += "\r\n";
				}
			}
			tcmwd::test::write_file(_path, text.data(), text.size());
		}
		~TestLog()
		{
			if (const char* keep = std::getenv("TCMWD_KEEP_TEST_FOLDERS"); keep && *keep) {
				return;
			}
			std::error_code ignored;
			std::filesystem::remove(_path, ignored);
		}
		TestLog(const TestLog&) = delete;
		TestLog& operator=(const TestLog&) = delete;

		[[nodiscard]] std::string arg() const { return utf8(_path); }
		[[nodiscard]] const std::filesystem::path& path() const noexcept { return _path; }

	private:
		std::filesystem::path _path;
	};

	std::string line(std::string_view a_level, std::string_view a_thread, std::string_view a_message)
	{
		return "[2026-12-31 07:25:20.275] [" + std::string{a_level} + "] [" + std::string{a_thread} + "] " +
		       std::string{a_message};
	}

	std::vector<std::string> started()
	{
		return {line("info", "264", std::string{plugin_name} + " v0-2-0-0"), line("info", "264", "Hooking..."),
		        line("info", "264", "...success")};
	}

	std::vector<std::string> report(std::string_view a_thread, std::string_view a_clip, bool a_failed)
	{
		const auto clip = std::string{a_clip};
		std::vector<std::string> lines{
		    line("info", a_thread, "==== START " + clip + ", prefix \"NPC\" ===="),
		    line("info", a_thread, "===triggers pre activation==="),
		    line("info", a_thread, " 0.5: NPCAttack"),
		    line("info", a_thread, "===activating synchronized clip==="),
		    line("info", a_thread, "===done activating==="),
		    line("info", a_thread, "===original triggers==="),
		    line("info", a_thread, " 0.5: Attack"),
		};
		if (a_failed) {
			lines.push_back(line("error", a_thread, "the report after activation failed"));
			return lines;
		}
		for (const auto& message :
		     {"===triggers from binding===", " no triggers from binding", "===final triggers===", " 0.5: Attack"}) {
			lines.push_back(line("info", a_thread, message));
		}
		lines.push_back(line("info", a_thread, "==== END " + clip + ", prefix \"NPC\" ===="));
		return lines;
	}

	bool holds(const std::string& a_text, std::string_view a_part)
	{
		return a_text.find(a_part) != std::string::npos;
	}

	// The bytes a terminal acts on: C0 but tab and line feed, DEL, C1.
	bool holds_control(const std::string& a_text)
	{
		for (std::size_t i = 0; i < a_text.size(); ++i) {
			const auto byte = static_cast<unsigned char>(a_text[i]);
			const auto next = i + 1 < a_text.size() ? static_cast<unsigned char>(a_text[i + 1]) : 0U;
			if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F ||
			    (byte == 0xC2 && next >= 0x80 && next < 0xA0)) {
				return true;
			}
		}
		return false;
	}
} // namespace

// Four logs an author gets from players, and what the summary must say of each.
TEST(CheckTerminalOutput, EachLogSaysWhatItHolds)
{
	const std::string displaced =
	    "patch 1: the call at SkyrimSE.exe+0x6A5C20 led to OtherPlugin.dll+0x1F30; that plugin's hook there no "
	    "longer runs";
	auto hook_lines = started();
	hook_lines.insert(hook_lines.begin() + 2, line("warning", "264", displaced));
	const TestLog hook{"hook", hook_lines};
	const auto hook_run = run_checker({"--log-file", hook.arg()});
	EXPECT_EQ(hook_run.code, 0u) << hook_run.output;
	EXPECT_TRUE(holds(hook_run.output, "Installation: every patch written (\"...success\")\n  note: " + displaced))
	    << hook_run.output;
	EXPECT_FALSE(holds(hook_run.output, "not complete")) << hook_run.output;

	// The message as the plugin's fatal report gives it: its own line break, CR LF at its end.
	const auto message = REL::messages::missing_id(510678);
	const auto second = message.substr(message.find('\n') + 1);
	auto fatal_lines = started();
	fatal_lines.push_back(line("critical", "264", message));
	const TestLog fatal{"fatal", fatal_lines};
	const auto fatal_run = run_checker({"--log-file", fatal.arg()});
	EXPECT_EQ(fatal_run.code, 0u) << fatal_run.output;
	EXPECT_TRUE(holds(fatal_run.output, "The run ended with a fatal report: " + message.substr(0, message.find('\n')) +
	                                        "\n  " + second + "\n"))
	    << fatal_run.output;
	EXPECT_TRUE(holds(fatal_run.output, "\n  1 line [critical] <message>:")) << fatal_run.output;
	EXPECT_FALSE(holds(fatal_run.output, "does not know")) << fatal_run.output;

	auto cut_lines = started();
	for (const auto& part : {report("36", "KillMove", true), report("36", "KillMove", false)}) {
		cut_lines.insert(cut_lines.end(), part.begin(), part.end());
	}
	const TestLog cut{"cut", cut_lines};
	const auto cut_run = run_checker({"--log-file", cut.arg()});
	EXPECT_EQ(cut_run.code, 0u) << cut_run.output;
	EXPECT_TRUE(holds(cut_run.output,
	                  "Clip KillMove, prefix \"NPC\": prepared 0 times, activated 2 times\n  1 report "
	                  "cut short by \"the report after activation failed\" (first at line 4, thread 36)"))
	    << cut_run.output;
	EXPECT_TRUE(holds(cut_run.output, "usual final triggers (1 of 1 activation): 0.5: Attack")) << cut_run.output;
	EXPECT_FALSE(holds(cut_run.output, "Unfinished")) << cut_run.output;

	auto group_lines = started();
	for (const auto& message : {"    == fixing up sync clip triggers in KillMove, prefix \"NPC\" ==",
	                            "    no match for BloodSpurt", "    no match for CameraShakeHeavy", "    == done =="}) {
		group_lines.push_back(line(std::string_view{message}.starts_with("    no") ? "error" : "info", "36", message));
	}
	const TestLog group{"group", group_lines};
	const auto group_run = run_checker({"--log-file", group.arg()});
	EXPECT_EQ(group_run.code, 0u) << group_run.output;
	EXPECT_TRUE(holds(group_run.output,
	                  "2 lines [error] no match for <rest> (clips: KillMove): the character's project "
	                  "has no event named BloodSpurt and CameraShakeHeavy. To fix:"))
	    << group_run.output;
}

// Escape sequences in a clip's name and in a line of no kind the plugin writes, as a stranger's log
// may hold them: shown, never sent. The JSON has them escaped.
TEST(CheckTerminalOutput, ControlCharactersOfALogAreShown)
{
	auto lines = started();
	lines.push_back(line("info", "36",
	                     "    == fixing up sync clip triggers in Kill\x1b]0;owned\x07Move\x1b[2J, prefix "
	                     "\"NPC\" =="));
	lines.push_back(line("info", "36", "    NPCAttack -> Att\x1b[31mack"));
	lines.push_back(line("info", "36", "    == done =="));
	lines.push_back("\x1b]8;;http://example.invalid/\x1b\\a link\x1b]8;;\x1b\\ and a bell\x07 and \xc2\x9b"
	                "31m");
	const TestLog log{"control", lines};
	const auto run = run_checker({"--log-file", log.arg()});
	EXPECT_EQ(run.code, 0u) << run.output;
	EXPECT_FALSE(holds_control(run.output)) << run.output;
	EXPECT_TRUE(holds(run.output, "Clip Kill\u241b]0;owned\u2407Move\u241b[2J, prefix \"NPC\": prepared 1 time"))
	    << run.output;
	EXPECT_TRUE(holds(run.output, "NPCAttack -> Att\u241b[31mack (1 time)")) << run.output;
	EXPECT_TRUE(holds(run.output, "line 7: \u241b]8;;http://example.invalid/\u241b\\a link\u241b]8;;\u241b\\ and a "
	                              "bell\u2407 and \xef\xbf\xbd"
	                              "31m"))
	    << run.output;

	const auto json = run_checker({"--log-file", log.arg(), "--json"});
	EXPECT_EQ(json.code, 0u) << json.output;
	EXPECT_FALSE(holds_control(json.output)) << json.output;
	EXPECT_TRUE(holds(json.output, "Kill\\u001b]0;owned\\u0007Move")) << json.output;
}

#ifndef _WIN32
// Linux lets a folder's name hold any byte but "/": the check names the folder it looked at.
TEST(CheckTerminalOutput, ControlCharactersOfAFolderNameAreShown)
{
	const auto folder = std::filesystem::temp_directory_path() / "tcmwd-check-\x1b]0;owned\x07-\x1b[2Jgame";
	std::filesystem::create_directories(folder);
	const auto run = run_checker({utf8(folder)});
	std::filesystem::remove(folder);
	EXPECT_EQ(run.code, 1u) << run.output;
	EXPECT_FALSE(holds_control(run.output)) << run.output;
	EXPECT_TRUE(holds(run.output, "tcmwd-check-\u241b]0;owned\u2407-\u241b[2Jgame")) << run.output;
}
#endif

#ifndef _WIN32
// A name from disk or from a Steam file is one field of its line: its line feeds cannot make a
// line of their own, such as an "[ok]" the checker never said (Windows names hold no line feed).
TEST(CheckTerminalOutput, NamesCannotForgeLines)
{
	tcmwd::check::test::GameFolder home;
	const std::string forged = "\n[ok] plugin: would start";
	const std::string shown = "\u240a[ok] plugin: would start";
	home.write(".local/share/Steam/steamapps/appmanifest_489830.acf",
	           "\"AppState\" { \"installdir\" \"Skyrim" + forged + "\" }");
	home.write_exe(".local/share/Steam/steamapps/common/Skyrim" + forged + "/SkyrimSE.exe");
	std::filesystem::create_directories(home.path() / ("named" + forged));

	struct Case
	{
		const char* name;
		std::vector<std::string> args;
		std::string says;
	};
	const std::vector<Case> cases{
	    {"a Steam manifest's installdir", {}, "Skyrim" + shown},
	    {"a folder named on the command line", {utf8(home.path() / ("named" + forged))}, "named" + shown},
	    {"a log named on the command line", {"--log-file", utf8(home.path() / ("x" + forged))}, "x" + shown},
	};
	for (const auto& c : cases) {
		const auto run = run_checker(c.args, home.path());
		EXPECT_TRUE(holds(run.output, c.says)) << c.name << "\n" << run.output;
		EXPECT_FALSE(run.output.starts_with("[ok] plugin: would start") ||
		             holds(run.output, "\n[ok] plugin: would start"))
		    << c.name << "\n"
		    << run.output;
	}
}
#endif

// The page goes into a folder that is not there: the summary is still printed, the error stream
// says why there is no page, in the system's words too, and nothing claims one.
TEST(CheckTerminalOutput, APageThatCannotBeWrittenIsAnError)
{
	const TestLog log{"page", started()};
	// Under the log's own name: a folder that cannot exist, since a file holds the name.
	const auto page = log.path() / "page.html";
	const auto run = run_checker({"--log-file", log.arg(), "--html", utf8(page)});
	EXPECT_EQ(run.code, 1u) << run.output;
	EXPECT_TRUE(holds(run.output, "tcmwd-check: the page " + utf8(page) + " cannot be written: " + utf8(log.path()) +
	                                  " is not a folder ("))
	    << run.output;
	EXPECT_TRUE(holds(run.output, "Installation: every patch written")) << run.output;
	EXPECT_FALSE(holds(run.output, "Page:")) << run.output;
	EXPECT_FALSE(std::filesystem::exists(page));
}
