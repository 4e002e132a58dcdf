// The checker reads a log the real plugin wrote in a game session: its summary, in words, JSON and
// the page, names every rewrite and failure the session caused, with the counts the session's own
// parameters give (every iteration of every engine thread prepares the clip three times, through
// calls A and B and within its activation, and activates it once).

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "GameFolder.h"
#include "GameSession.h"
#include "Hooks/PluginIds.h"
#include "LogReader.h"
#include "REL/IDDatabaseMessages.h"
#include "TestData.h"
#include "program/Child.h"

using tcmwd::check::test::Child;
using tcmwd::check::test::Start;
using tcmwd::game::run_session;
using tcmwd::game::UniqueGameFolder;

namespace
{
	// The result of one checker run. The tests assert on the code first, with the output as the
	// failure text, and parse the output only after that.
	struct Checked
	{
		DWORD code;
		std::string output;
	};

	// Runs the checker to its end and returns what it printed. The exit code is fetched before the
	// output, so the text is taken from a child that has finished.
	Checked check(const std::wstring& a_args)
	{
		Child child{Start::own_console, a_args + L" --no-wait"};
		const auto code = child.finish();
		return {code, child.output()};
	}

	// Advances by one character after each hit, so overlapping matches count too: "aa" occurs
	// twice in "aaa". An empty part would match at each position including the end, giving 3 for
	// "ab", so callers pass text that is not empty.
	std::size_t occurrences(const std::string& a_text, const std::string& a_part)
	{
		std::size_t count = 0;
		for (auto at = a_text.find(a_part); at != std::string::npos; at = a_text.find(a_part, at + 1)) {
			++count;
		}
		return count;
	}
} // namespace

// The session's log is first checked against the expected counts directly, and then the checker
// reads that same log twice: once for JSON, once for words and the page. A wrong session therefore
// stops the test before the checker is judged.
TEST(LogSummary, NamesEveryRewriteAndFailureOfASession)
{
	constexpr unsigned threads = 4;
	constexpr unsigned iterations = 25;
	// With 4 threads of 25 iterations this is 100 activations, and 300 preparations below. Nearly
	// all later expectations derive from these two numbers, so the session can be resized by
	// changing the threads and iterations alone.
	constexpr unsigned activations = threads * iterations;
	constexpr unsigned preparations = 3 * activations;
	const UniqueGameFolder folder{"log summary"};
	const auto result = run_session({.variant = "se-1.5.97.0",
	                                 .folder = folder.name(),
	                                 .faultyTriggers = true,
	                                 .threads = threads,
	                                 .iterations = iterations});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	const auto log = folder.log_file();

	// What the session caused, as the plugin wrote it.
	std::string error;
	const auto messages = tcmwd::game::log_messages(log, error);
	ASSERT_EQ(error, "");
	// Compares whole messages, level and indentation included, so the blanks after the level in
	// the texts below are significant.
	const auto count = [&](std::string_view a_message) {
		return static_cast<unsigned>(std::count(messages.begin(), messages.end(), a_message));
	};
	// Asserted rather than expected, because the summary's counts mean nothing if the session did
	// not write these messages as often as planned.
	ASSERT_EQ(count("[info]     NPCAttack -> Attack"), preparations);
	ASSERT_EQ(count("[error]     no match for Jump"), preparations);
	ASSERT_EQ(count("[error]     invalid id!"), preparations);
	ASSERT_EQ(count("[error]     id (9) out of bounds (4)!"), preparations);

	const auto logArg = L"--log-file \"" + log.wstring() + L"\"";
	const auto json = check(logArg + L" --json");
	ASSERT_EQ(json.code, 0u) << json.output;
	const auto parsed = nlohmann::json::parse(json.output);
	const auto& summary = parsed.at("summary");
	EXPECT_TRUE(summary.at("run").at("success").get<bool>());
	// The log holds lines of one thread beyond the four engine threads, so 5 is expected.
	EXPECT_EQ(summary.at("run").at("threads"), threads + 1);
	EXPECT_EQ(summary.at("unknown_lines").at("count"), 0);
	EXPECT_TRUE(summary.at("unfinished").empty());
	ASSERT_EQ(summary.at("clips").size(), 1u);
	const auto& clip = summary.at("clips")[0];
	EXPECT_EQ(clip.at("name"), "Sync_Clip");
	EXPECT_EQ(clip.at("prefix"), "NPC");
	EXPECT_EQ(clip.at("prepared"), preparations);
	EXPECT_EQ(clip.at("activated"), activations);
	// The doubled braces are how fmt writes a literal brace. Comparing parsed values instead of
	// text leaves blanks and key order out of the comparison.
	EXPECT_EQ(clip.at("rewrites"), nlohmann::json::parse(fmt::format(
	                                   R"([{{"from": "NPCAttack", "to": "Attack", "count": {}}}])", preparations)));
	// The failures are compared as one ordered list, so an additional kind, a missing one or a
	// changed order fails the test as well as a wrong count. Each must also carry an explanation
	// that is not empty.
	std::vector<std::pair<std::string, unsigned>> failures;
	for (const auto& failure : clip.at("failures")) {
		failures.emplace_back(failure.at("message"), failure.at("count"));
		EXPECT_FALSE(failure.at("meaning").get<std::string>().empty());
	}
	EXPECT_EQ(failures, (std::vector<std::pair<std::string, unsigned>>{{"no match for Jump", preparations},
	                                                                   {"invalid id!", preparations},
	                                                                   {"id (9) out of bounds (4)!", preparations}}));
	// Counted once for each activation, so 100, while the rewrites and failures above are counted
	// for each preparation, 300.
	EXPECT_EQ(clip.at("binding_triggers"),
	          nlohmann::json::parse(fmt::format(
	              R"([{{"time": "0.5", "seconds": 0.5, "event": "Attack", "payload": "heavy", "count": {}}}])",
	              activations)));
	// The usual activation accounts for all 100 and the list of differing ones is empty, so the
	// whole session repeated a single outcome. The second final trigger still reads NPCJump,
	// prefix included, because Jump had no match.
	const auto& usual = clip.at("usual_activation");
	EXPECT_EQ(usual.at("count"), activations);
	EXPECT_EQ(usual.at("final").size(), 4u);
	EXPECT_EQ(usual.at("final")[1].at("event"), "NPCJump");
	EXPECT_TRUE(clip.at("differing_activations").empty());

	// The page goes beside the log in the session's folder and is removed at the end of the test.
	const auto page = log.parent_path() / "summary.html";
	// This run has no --json, so its output is the summary in words, while the same command also
	// writes the page.
	const auto text = check(logArg + L" --html \"" + page.wstring() + L"\"");
	ASSERT_EQ(text.code, 0u) << text.output;
	EXPECT_NE(text.output.find("Clip Sync_Clip, prefix \"NPC\": prepared " + std::to_string(preparations) +
	                           " times, activated " + std::to_string(activations) + " times"),
	          std::string::npos)
	    << text.output;
	// With the numbers filled in, the first line is "NPCAttack -> Attack (300 times)" and the last
	// ends in "(100 activations)".
	for (const auto& line : {fmt::format("NPCAttack -> Attack ({} times)", preparations),
	                         fmt::format("[error] no match for Jump ({} times)", preparations),
	                         fmt::format("[error] invalid id! ({} times)", preparations),
	                         fmt::format("[error] id (9) out of bounds (4)! ({} times)", preparations),
	                         fmt::format("0.5: Attack with payload heavy ({} activations)", activations)}) {
		EXPECT_NE(text.output.find(line), std::string::npos) << line << "\n" << text.output;
	}

	const auto html = tcmwd::test::read_text(page);
	EXPECT_EQ(occurrences(html, "<section class=\"clip\""), 1u);
	// The failures attribute sums the three kinds, 3 * 300 = 900, while the rewrites attribute
	// holds the single rewrite's 300.
	EXPECT_NE(html.find(fmt::format("data-clip=\"Sync_Clip\" data-prefix=\"NPC\" data-prepared=\"{}\" "
	                                "data-activated=\"{}\" data-rewrites=\"{}\" data-failures=\"{}\"",
	                                preparations, activations, preparations, 3 * preparations)),
	          std::string::npos);
	EXPECT_NE(html.find(fmt::format("data-from=\"NPCAttack\" data-to=\"Attack\" data-count=\"{}\"", preparations)),
	          std::string::npos);
	for (const auto* kind : {"no_match", "invalid_id", "id_out_of_bounds"}) {
		EXPECT_NE(
		    html.find(fmt::format("<tr class=\"failure\" data-kind=\"{}\" data-count=\"{}\"", kind, preparations)),
		    std::string::npos)
		    << kind;
	}
	// The usual activation: four triggers before, one original, one from the binding, four final.
	EXPECT_EQ(occurrences(html, "<g class=\"mark"), 10u);
	// One rewritten and three failed marks account for the four triggers of the final row.
	EXPECT_EQ(occurrences(html, "data-row=\"final\" data-state=\"rewritten\""), 1u);
	EXPECT_EQ(occurrences(html, "data-row=\"final\" data-state=\"failed\""), 3u);
	// Beside it, the table of its four pairs, each failure with the line of the fix-up that says why.
	EXPECT_EQ(occurrences(html, "<tr class=\"trigger pair-"), 4u);
	EXPECT_EQ(occurrences(html, "data-outcome=\"rewritten\""), 1u);
	EXPECT_EQ(occurrences(html, "data-outcome=\"failed\""), 3u);
	// These are pieces of the page's source, so the apostrophe appears in its escaped form and the
	// names stand inside their bdi elements. The third piece stops after the message and leaves
	// the wording of its explanation open.
	for (const auto* cause :
	     {"failed: <code><bdi>no match for Jump</bdi></code>: the character&#39;s project has no event named "
	      "<bdi>Jump</bdi>",
	      "failed: <code><bdi>invalid id!</bdi></code>: a trigger without an event",
	      "failed: <code><bdi>id (9) out of bounds (4)!</bdi></code>"}) {
		EXPECT_NE(html.find(cause), std::string::npos) << cause;
	}
	// The overload taking an error code does not throw, so a page that cannot be removed does not
	// fail the test.
	std::error_code ignored;
	std::filesystem::remove(page, ignored);
}

// Another plugin's hooks that the patches replace: the installation is complete, and the warnings
// that name them are its notes.
TEST(LogSummary, AnotherPluginsReplacedHooksAreNotesOfACompleteInstallation)
{
	const UniqueGameFolder folder{"log summary other hooks"};
	const auto result =
	    run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .otherCalls = {"annotations", "nops"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	const auto logArg = L"--log-file \"" + folder.log_file().wstring() + L"\"";
	const auto json = check(logArg + L" --json");
	ASSERT_EQ(json.code, 0u) << json.output;
	const auto run = nlohmann::json::parse(json.output).at("summary").at("run");
	EXPECT_TRUE(run.at("installation_complete").get<bool>());
	EXPECT_TRUE(run.at("patch_problems").empty());
	// One note for each of the two entries in otherCalls. Since patch_problems is empty, the same
	// warnings are not reported as problems too.
	ASSERT_EQ(run.at("patch_notes").size(), 2u);
	EXPECT_NE(run.at("patch_notes")[0].get<std::string>().find("that plugin's hook there no longer runs"),
	          std::string::npos);
	EXPECT_TRUE(nlohmann::json::parse(json.output).at("summary").at("problems").empty());

	const auto text = check(logArg);
	ASSERT_EQ(text.code, 0u) << text.output;
	// The note must follow directly on the installation line, so the search text spans the line
	// break between them.
	EXPECT_NE(text.output.find("Installation: every patch written (\"...success\")\n  note: patch 1: the call at "),
	          std::string::npos)
	    << text.output;
	EXPECT_EQ(occurrences(text.output, "  note: patch "), 2u) << text.output;
}

// A library without the payload's class table ends the game at the first payload, through the
// fatal report: its message keeps its line break, and the summary reads both lines as the one
// message.
TEST(LogSummary, AFatalReportOfTwoLinesIsOneMessage)
{
	const auto missing = Hooks::ids::string_event_payload_vtable.se;
	const UniqueGameFolder folder{"log summary fatal"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .missingIds = {missing}});
	// Exit code 1 is the wanted outcome here: the session has to end through the fatal report, or
	// there is nothing for the checker to read.
	ASSERT_EQ(result.exit_code, 1u) << result.output;
	const auto message = REL::messages::missing_id(missing);
	const auto logArg = L"--log-file \"" + folder.log_file().wstring() + L"\"";
	const auto json = check(logArg + L" --json");
	// The checker itself still succeeds, since a log that ends in a fatal report is something it
	// can summarize.
	ASSERT_EQ(json.code, 0u) << json.output;
	const auto summary = nlohmann::json::parse(json.output).at("summary");
	EXPECT_EQ(summary.at("run").at("fatal"), message);
	// Zero unknown lines shows that the second line of the report was not left over as a line of
	// its own.
	EXPECT_EQ(summary.at("unknown_lines").at("count"), 0);
	ASSERT_EQ(summary.at("problems").size(), 1u);
	EXPECT_EQ(summary.at("problems")[0].at("kind"), "fatal");
	EXPECT_EQ(summary.at("problems")[0].at("count"), 1);

	const auto text = check(logArg);
	ASSERT_EQ(text.code, 0u) << text.output;
	// The words indent the second line by two blanks, so "first\nsecond" is expected as "first\n
	// second". The split relies on the message containing a line break.
	const auto lines_break = message.find('\n');
	EXPECT_NE(text.output.find("The run ended with a fatal report: " + message.substr(0, lines_break) + "\n  " +
	                           message.substr(lines_break + 1) + "\n"),
	          std::string::npos)
	    << text.output;
	EXPECT_EQ(text.output.find("does not know"), std::string::npos) << text.output;
}
