/*
 * Builds small logs as text, runs them through the log reader and compares the summary that comes
 * out: its clips, problem groups, stray lines, unfinished reports and facts about the run. Most
 * tests write lines as "[level] message", let log_of add a time and a thread, and hand the whole
 * text to summarise_log; some go on to check the same summary as words, page or JSON. The line
 * splitter, the field splitter, the table of line kinds and the time arithmetic are also tested on
 * their own. Lines are put together by thread, so the thread number in a fixture decides which
 * report a line joins. Where a test expects a line number or a total, the header's three lines are
 * part of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "REL/IDDatabaseMessages.h"
#include "log/LineKinds.h"
#include "log/LineSplitter.h"
#include "log/LogJson.h"
#include "log/LogLine.h"
#include "log/LogPage.h"
#include "log/LogSummary.h"
#include "log/LogText.h"

using namespace tcmwd::check;

namespace
{
	// A log from messages "[level] message" on thread 264, or "[level] [thread] message".
	std::string log_of(const std::vector<std::string>& a_lines)
	{
		std::string text;
		for (const auto& line : a_lines) {
			// The first ']' closes the level, so brackets later in the message do no harm. For
			// "[info] [7] x" close is 5, the level is the four characters from 1, and the rest
			// starts at 7.
			const auto close = line.find(']');
			auto level = line.substr(1, close - 1);
			auto rest = line.substr(close + 2);
			std::string thread = "264";
			// A message that itself starts with '[' would be read as a thread here, so a fixture
			// with such a message has to name its thread too.
			if (rest.starts_with("[")) {
				const auto end = rest.find(']');
				thread = rest.substr(1, end - 1);
				// Skips the bracket and a single space. Further spaces stay in the message, which
				// is how the indentation of the fix-up and trigger lines gets into the log.
				rest = rest.substr(end + 2);
			}
			// The lines share one time, so nothing in these logs can be ordered or matched by
			// time; a test that needs another time edits the text afterwards.
			text += "[2026-12-31 07:25:20.275] [" + level + "] [" + thread + "] " + rest + "\r\n";
		}
		return text;
	}

	const std::vector<std::string> header{
	    "[info] TandemCueMenderWrightlyDoven v0-2-0-0",
	    "[info] Hooking...",
	    "[info] ...success",
	};

	std::vector<std::string> with_header(std::vector<std::string> a_lines)
	{
		auto lines = header;
		lines.insert(lines.end(), a_lines.begin(), a_lines.end());
		return lines;
	}

	// The pointer leads into a_summary, so the summary must be a variable that outlives it, not a
	// temporary. It is null when no clip has the name, which callers check before they use it.
	const ClipSummary* clip_named(const LogSummary& a_summary, std::string_view a_name)
	{
		for (const auto& clip : a_summary.clips) {
			if (clip.name == a_name) {
				return &clip;
			}
		}
		return nullptr;
	}

	bool holds(const std::string& a_text, std::string_view a_part)
	{
		return a_text.find(a_part) != std::string::npos;
	}

	// For triggers without a payload; a test that expects a payload writes its Trigger values out
	// in full.
	std::vector<Trigger> triggers(std::vector<std::pair<std::string, std::string>> a_pairs)
	{
		std::vector<Trigger> out;
		for (auto& [time, event] : a_pairs) {
			out.push_back({time, event, std::nullopt});
		}
		return out;
	}
} // namespace

TEST(LogLine, SplitsTheFourFields)
{
	const auto line = split_log_line("[2026-12-31 07:25:20.275] [warning] [36] a [b] message");
	// An assertion that ends the test, since the lines below read through the optional.
	ASSERT_TRUE(line);
	EXPECT_EQ(line->time, "2026-12-31 07:25:20.275");
	EXPECT_EQ(line->level, "warning");
	EXPECT_EQ(line->thread, "36");
	EXPECT_EQ(line->message, "a [b] message");
	// The rejected lines differ from the good one in one or two points: nothing after the second
	// field, a thread that is no number, a time of the wrong length, no brackets, or no space
	// between the thread and the message.
	for (const auto* bad : {"", "[2026-12-31 07:25:20.275] [info]", "[2026-12-31 07:25:20.275] [info] [x] m",
	                        "[short] [info] [1] m", "no brackets at all", "[2026-12-31 07:25:20.275] [info] [1]m"}) {
		EXPECT_FALSE(split_log_line(bad)) << bad;
	}
}

// Each fix-up line, on its own in a block: the kind it is read as and where it is counted.
TEST(LogSummary, EachFixUpLine)
{
	struct Case
	{
		// The line is in log_of's form, with five spaces after the level: one separates the fields
		// and four are the message's indentation.
		std::string line;
		LineKind kind;
		bool failure;
	};
	const std::vector<Case> cases{
	    {"[info]     NPCAttack -> Attack", LineKind::rewrite, false},
	    {"[error]     no match for Jump", LineKind::no_match, true},
	    {"[error]     failed to convert NPCJump -> Jump, internal id for Jump not found!", LineKind::not_found, true},
	    {"[error]     failed to convert NPCJump -> Jump, internal id (9) out of bounds (4)!",
	     LineKind::internal_out_of_bounds, true},
	    {"[error]     invalid id!", LineKind::invalid_id, true},
	    {"[error]     id (7) out of bounds (4)!", LineKind::id_out_of_bounds, true},
	    {"[error]     id (-5) out of bounds (4)!", LineKind::id_out_of_bounds, true},
	};
	// The line stands twice in its block, so the expected count of 2 shows that equal lines are
	// merged into one entry and counted, while the block around them is still one preparation.
	for (const auto& c : cases) {
		const auto summary = summarise_log(log_of(with_header({
		    "[info]     == fixing up sync clip triggers in Clip, prefix \"NPC\" ==",
		    c.line,
		    c.line,
		    "[info]     == done ==",
		})));
		SCOPED_TRACE(c.line);
		// The size is asserted before the element is taken, here and in the tests below: a wrong
		// count then ends the test instead of reading past the end.
		ASSERT_EQ(summary.clips.size(), 1u);
		const auto& clip = summary.clips[0];
		EXPECT_EQ(clip.prepared, 1u);
		// A fix-up block outside START and END prepares the clip but does not activate it.
		EXPECT_EQ(clip.activated, 0u);
		if (c.failure) {
			ASSERT_EQ(clip.failures.size(), 1u);
			EXPECT_EQ(clip.failures[0].kind, c.kind);
			EXPECT_EQ(clip.failures[0].count, 2u);
			// The message is kept without its indentation: the 6 skips the ']' and the five spaces
			// after it.
			EXPECT_EQ(clip.failures[0].message, c.line.substr(c.line.find(']') + 6));
			// A failure is entered twice, under its clip and in a group for the whole log that
			// lists the clips it occurred in. The clip is named once there although the line came
			// twice.
			ASSERT_EQ(summary.problems.size(), 1u);
			EXPECT_EQ(summary.problems[0].kind, c.kind);
			EXPECT_EQ(summary.problems[0].clips, std::vector<std::string>{"Clip"});
			EXPECT_TRUE(clip.rewrites.empty());
		} else {
			// A rewrite is split at its arrow into the two names and is no problem, so the list of
			// groups stays empty.
			ASSERT_EQ(clip.rewrites.size(), 1u);
			EXPECT_EQ(clip.rewrites[0].from, "NPCAttack");
			EXPECT_EQ(clip.rewrites[0].to, "Attack");
			EXPECT_EQ(clip.rewrites[0].count, 2u);
			EXPECT_TRUE(summary.problems.empty());
		}
		EXPECT_TRUE(summary.unfinished.empty());
		EXPECT_EQ(summary.unknown_lines, 0u);
	}
}

// The lines that stop a block before it starts belong to no clip outside an activation and to the
// activation's clip within one.
TEST(LogSummary, StopLinesBelongToTheActivationTheyStandIn)
{
	// Of the two stop lines, the first stands before START and has no clip to go to, while the
	// second stands between START and END of Clip. Both are on thread 264, so it is their place in
	// the log that tells them apart.
	const auto summary = summarise_log(log_of(with_header({
	    "[error]     == a_context.behavior is null! ==",
	    "[info] ==== START Clip, prefix \"NPC\" ====",
	    "[info] ===triggers pre activation===",
	    "[info] ===activating synchronized clip===",
	    "[error]     == eventNames in stringData is empty! ==",
	    "[info] ===done activating===",
	    "[info] ===original triggers===",
	    "[info]  no original triggers",
	    "[info] ===triggers from binding===",
	    "[info]  no triggers from binding",
	    "[info] ===final triggers===",
	    "[info]  no final triggers",
	    "[info] ==== END Clip, prefix \"NPC\" ====",
	})));
	ASSERT_EQ(summary.stray.size(), 1u);
	EXPECT_EQ(summary.stray[0].kind, LineKind::fixup_missing_record);
	const auto* clip = clip_named(summary, "Clip");
	ASSERT_TRUE(clip);
	ASSERT_EQ(clip->failures.size(), 1u);
	EXPECT_EQ(clip->failures[0].kind, LineKind::fixup_no_event_names);
	// The stop line came in place of a fix-up block, so no preparation is counted for the clip.
	EXPECT_EQ(clip->prepared, 0u);
	// The groups cover the stray line as well as the clip's own, and the two are of different
	// kinds.
	EXPECT_EQ(summary.problems.size(), 2u);
}

// Each section of an activation report lands in its own list; nested fix-ups are preparations.
TEST(LogSummary, EachActivationSection)
{
	// NPCAttack and Attack come in several sections with differing times and payloads, so a
	// trigger put in the wrong list would show in the comparisons below.
	const auto summary = summarise_log(log_of(with_header({
	    "[info] ==== START Sync_Clip, prefix \"NPC\" ====",
	    "[info] ===triggers pre activation===",
	    "[info]  0.5: NPCAttack with payload hit",
	    "[info]  1: NPCJump",
	    "[info] ===activating synchronized clip===",
	    "[info]     == fixing up sync clip triggers in Sync_Clip, prefix \"NPC\" ==",
	    "[info]     NPCAttack -> Attack",
	    "[error]     no match for Jump",
	    "[info]     == done ==",
	    "[info] ===done activating===",
	    "[info] ===original triggers===",
	    "[info]  0.25: Attack",
	    "[info] ===triggers from binding===",
	    "[info]  0.5: Attack with payload heavy",
	    "[error]  invalid external id -1",
	    "[info] ===final triggers===",
	    "[info]  0.5: Attack with payload hit",
	    "[info]  1: NPCJump",
	    "[info] ==== END Sync_Clip, prefix \"NPC\" ====",
	})));
	const auto* clip = clip_named(summary, "Sync_Clip");
	ASSERT_TRUE(clip);
	// The block between "activating" and "done activating" counts as a preparation of the clip
	// beside its activation.
	EXPECT_EQ(clip->prepared, 1u);
	EXPECT_EQ(clip->activated, 1u);
	ASSERT_EQ(clip->activations.size(), 1u);
	// An entry of activations stands for the equal ones: a count, and the first of them in full.
	const auto& activation = clip->activations[0].first;
	EXPECT_EQ(activation.pre, (std::vector<Trigger>{{"0.5", "NPCAttack", "hit"}, {"1", "NPCJump", std::nullopt}}));
	EXPECT_EQ(activation.original, triggers({{"0.25", "Attack"}}));
	// The error line in the binding section adds no trigger to the list; it is found among the
	// clip's failures instead.
	EXPECT_EQ(activation.binding, (std::vector<Trigger>{{"0.5", "Attack", "heavy"}}));
	EXPECT_EQ(activation.final, (std::vector<Trigger>{{"0.5", "Attack", "hit"}, {"1", "NPCJump", std::nullopt}}));
	// Triggers from the binding are also gathered for the clip as a whole, apart from the single
	// activation.
	ASSERT_EQ(clip->binding_triggers.size(), 1u);
	EXPECT_EQ(clip->binding_triggers[0].trigger.payload, "heavy");
	// Failures from the nested block and from the report itself share one list, in the order they
	// first appear in the log.
	ASSERT_EQ(clip->failures.size(), 2u);
	EXPECT_EQ(clip->failures[0].kind, LineKind::no_match);
	EXPECT_EQ(clip->failures[1].kind, LineKind::invalid_external_id);
	EXPECT_TRUE(summary.run.success);
	// The version is what follows the "v" in the first line, hyphens kept.
	EXPECT_EQ(summary.run.plugin_version, "0-2-0-0");
	EXPECT_EQ(summary.unknown_lines, 0u);
}

// An activation keeps the error and warning lines of its own thread between its START and END, in
// order: the page tells its triggers apart by them. Another thread's lines, and those of the
// activation before on the same thread, are not its own.
TEST(LogSummary, ActivationKeepsItsOwnProblemLines)
{
	// Builds a whole activation on one thread. The lines of a_during go in after "activating" as
	// they are, so they must carry the same thread number themselves, or log_of would put them on
	// 264.
	const auto report = [](std::string a_thread, std::string a_clip, std::vector<std::string> a_during) {
		std::vector<std::string> lines{
		    "[info] [" + a_thread + "] ==== START " + a_clip + ", prefix \"NPC\" ====",
		    "[info] [" + a_thread + "] ===triggers pre activation===", "[info] [" + a_thread + "]  1: NPCJump",
		    "[info] [" + a_thread + "] ===activating synchronized clip==="};
		for (auto& line : a_during) {
			lines.push_back(line);
		}
		// The lines after the clip's activation are the same in each report, so the reports differ
		// in their thread, clip name and problem lines.
		for (const auto* tail :
		     {"===done activating===", "===original triggers===", " no original triggers",
		      "===triggers from binding===", " no triggers from binding", "===final triggers===", " 1: NPCJump"}) {
			lines.push_back("[info] [" + a_thread + "] " + tail);
		}
		lines.push_back("[info] [" + a_thread + "] ==== END " + a_clip + ", prefix \"NPC\" ====");
		return lines;
	};
	auto lines = header;
	const auto first = report("7", "First",
	                          {"[info] [7]     == fixing up sync clip triggers in First, prefix \"NPC\" ==",
	                           "[error] [7]     no match for Jump", "[error] [7]     invalid id!",
	                           "[info] [7]     == done ==", "[warning] [7]  no binding: index 3 out of bounds (1)"});
	const auto other = report("8", "Other",
	                          {"[error] [8]     failed to convert NPCJump -> Jump, internal id for Jump "
	                           "not found!"});
	// Takes a line from each report in turn. First has 17 lines and Other 13, so the last four
	// come from First alone, which is why the loop runs to the longer size and checks each index.
	for (std::size_t i = 0; i < std::max(first.size(), other.size()); ++i) {
		for (const auto* list : {&first, &other}) {
			if (i < list->size()) {
				lines.push_back((*list)[i]);
			}
		}
	}
	// Runs on thread 7 after First has ended there, without problems of its own: anything left
	// over from First would turn up in it.
	const auto again = report("7", "Again", {});
	lines.insert(lines.end(), again.begin(), again.end());
	const auto summary = summarise_log(log_of(lines));
	// Gives an empty list for a missing clip or one without a finished activation, too. An
	// expected empty list therefore proves something only after the clip and its activation have
	// been checked, as is done for Again.
	const auto problems_of = [&](std::string_view a_clip) {
		std::vector<std::pair<LineKind, std::string>> out;
		const auto* clip = clip_named(summary, a_clip);
		if (clip && !clip->activations.empty()) {
			for (const auto& problem : clip->activations[0].first.problems) {
				out.emplace_back(problem.kind, problem.message);
			}
		}
		return out;
	};
	using Lines = std::vector<std::pair<LineKind, std::string>>;
	// Thread 8's error falls among these lines in the log and must not be in the list. The warning
	// counts as a problem line like the two errors.
	EXPECT_EQ(problems_of("First"), (Lines{{LineKind::no_match, "no match for Jump"},
	                                       {LineKind::invalid_id, "invalid id!"},
	                                       {LineKind::no_binding, "no binding: index 3 out of bounds (1)"}}));
	EXPECT_EQ(problems_of("Other"),
	          (Lines{{LineKind::not_found, "failed to convert NPCJump -> Jump, internal id for Jump not found!"}}));
	ASSERT_TRUE(clip_named(summary, "Again"));
	EXPECT_EQ(clip_named(summary, "Again")->activations.size(), 1u);
	EXPECT_EQ(problems_of("Again"), Lines{});
}

// Two activations on two threads, line by line interleaved, are put back together; the usual
// final triggers are those most activations show.
TEST(LogSummary, InterleavedThreads)
{
	std::vector<std::string> lines = header;
	const auto report = [](std::string a_thread, std::string a_event) {
		return std::vector<std::string>{
		    "[info] [" + a_thread + "] ==== START Clip, prefix \"NPC\" ====",
		    "[info] [" + a_thread + "] ===triggers pre activation===",
		    "[info] [" + a_thread + "]  1: NPCJump",
		    "[info] [" + a_thread + "] ===activating synchronized clip===",
		    "[info] [" + a_thread + "] ===done activating===",
		    "[info] [" + a_thread + "] ===original triggers===",
		    "[info] [" + a_thread + "]  no original triggers",
		    "[info] [" + a_thread + "] ===triggers from binding===",
		    "[info] [" + a_thread + "]  no triggers from binding",
		    "[info] [" + a_thread + "] ===final triggers===",
		    "[info] [" + a_thread + "]  1: " + a_event,
		    "[info] [" + a_thread + "] ==== END Clip, prefix \"NPC\" ====",
		};
	};
	// The three differ in thread and in the event of their final trigger; two end with Jump and
	// one with NPCJump.
	const auto a = report("1", "Jump");
	const auto b = report("2", "NPCJump");
	const auto c = report("3", "Jump");
	for (std::size_t i = 0; i < a.size(); ++i) {
		// The reports are built by the same lambda and have equal lengths, so one index serves for
		// the three. Their lines alternate from START to END, and the thread is what lets each
		// find its own report again.
		lines.insert(lines.end(), {a[i], b[i], c[i]});
	}
	const auto summary = summarise_log(log_of(lines));
	// The three reporting threads and the header's 264.
	EXPECT_EQ(summary.run.threads, 4u);
	const auto* clip = clip_named(summary, "Clip");
	ASSERT_TRUE(clip);
	EXPECT_EQ(clip->activated, 3u);
	// The two that end with Jump become one entry with a count of 2 although their threads differ,
	// and the one with NPCJump stays an entry of its own. The thread thus takes no part in the
	// comparison, yet the entry still tells it for the first of its activations.
	ASSERT_EQ(clip->activations.size(), 2u);
	EXPECT_EQ(clip->activations[0].count, 2u);
	EXPECT_EQ(clip->activations[0].first.final, triggers({{"1", "Jump"}}));
	EXPECT_EQ(clip->activations[0].first.pre, triggers({{"1", "NPCJump"}}));
	EXPECT_EQ(clip->activations[1].count, 1u);
	EXPECT_EQ(clip->activations[1].first.thread, "2");
	EXPECT_EQ(clip->activations[1].first.final, triggers({{"1", "NPCJump"}}));
	EXPECT_TRUE(summary.unfinished.empty());
}

// A START without its END is unfinished, whether the log ends or the thread's number starts anew.
TEST(LogSummary, UnfinishedActivations)
{
	// Neither START names a thread, so both are on 264, and the second can only mean that the
	// first was given up. The second is then still open when the log ends.
	const auto summary = summarise_log(log_of(with_header({
	    "[info] ==== START First, prefix \"NPC\" ====",
	    "[info] ===triggers pre activation===",
	    "[info]  1: NPCJump",
	    "[info] ==== START Second, prefix \"NPC\" ====",
	    "[info] ===triggers pre activation===",
	    "[info]  2: NPCAttack",
	})));
	ASSERT_EQ(summary.unfinished.size(), 2u);
	EXPECT_EQ(summary.unfinished[0].clip, "First");
	// The reason tells the two cases apart; the tests look for a part of it, so the rest of the
	// wording is free to change.
	EXPECT_NE(summary.unfinished[0].reason.find("new START"), std::string::npos);
	EXPECT_EQ(summary.unfinished[1].clip, "Second");
	EXPECT_NE(summary.unfinished[1].reason.find("log ends"), std::string::npos);
	// Neither is merged into an activation of its clip.
	for (const auto& clip : summary.clips) {
		// An activation is counted although its END never came, but its trigger lists are
		// incomplete, so it is not kept as an example.
		EXPECT_EQ(clip.activated, 1u);
		EXPECT_TRUE(clip.activations.empty());
	}
}

TEST(LogSummary, CutLastLineEmptyFileAndForeignFile)
{
	auto text = log_of(with_header({"[info]     == fixing up sync clip triggers in Clip, prefix \"NPC\" =="}));
	// Ends without a line feed, in the middle of a rewrite inside an open block. That gives two
	// findings: a cut last line and an unfinished fix-up.
	text += "[2026-12-31 07:25:20.275] [info] [264]     NPCAtt";
	const auto cut = summarise_log(text);
	EXPECT_TRUE(cut.run.cut_last_line);
	EXPECT_EQ(cut.unknown_lines, 0u) << "the cut line still has the log's form";
	ASSERT_EQ(cut.unfinished.size(), 1u);
	EXPECT_EQ(cut.unfinished[0].what, "fix-up");

	// Empty text is no line at all, not one empty line.
	const auto empty = summarise_log("");
	EXPECT_FALSE(empty.is_plugin_log());
	EXPECT_EQ(empty.run.lines, 0u);

	// The third line has the log's form but an unknown message, so it counts as unknown like the
	// two before it: having the form does not make a text the plugin's log.
	const auto foreign = summarise_log("[Display]\r\niSize W=1920\r\n[2026-12-31 07:25:20.275] [info] [1] hello\r\n");
	EXPECT_FALSE(foreign.is_plugin_log());
	EXPECT_EQ(foreign.unknown_lines, 3u);
	ASSERT_EQ(foreign.unknown_examples.size(), 3u);
	EXPECT_EQ(foreign.unknown_examples[1].line, 2u);
	EXPECT_EQ(foreign.unknown_examples[1].text, "iSize W=1920");
}

TEST(LogSummary, FatalReportAndInstallationProblems)
{
	// The run has no "...success", two lines about patches and a critical line. Each goes to its
	// place in the run, and since no clip is involved the three are also stray.
	const auto summary = summarise_log(log_of({
	    "[info] TandemCueMenderWrightlyDoven v0-2-0-0",
	    "[info] Hooking...",
	    "[error] patch 3 (call to HookedCallB) at SkyrimSE.exe+0xB0D10E was not written: its page protection could "
	    "not be raised",
	    "[error] 1 of 5 patches were not written",
	    "[critical] Failed to load the address library: the file is damaged",
	}));
	EXPECT_FALSE(summary.run.success);
	ASSERT_EQ(summary.run.patch_problems.size(), 2u);
	// The text of the critical line is kept as the end of the run, while the two patch problems
	// stay in their own list.
	EXPECT_EQ(summary.run.fatal, "Failed to load the address library: the file is damaged");
	ASSERT_EQ(summary.problems.size(), 3u);
	EXPECT_EQ(summary.problems[0].kind, LineKind::patch_unprotectable);
	EXPECT_EQ(summary.stray.size(), 3u);
}

// The summary keeps what fits its budget and counts the rest; it never grows past it.
TEST(LogSummary, StaysWithinItsBudget)
{
	// Each line opens a fix-up on a new thread for a new clip and none is ever closed, so the
	// reader would have to remember 20000 threads, clips and open blocks at once.
	std::string text = log_of(header);
	for (int i = 0; i < 20000; ++i) {
		text += "[2026-12-31 07:25:20.275] [info] [" + std::to_string(i) +
		        "]     == fixing up sync clip triggers in Clip" + std::to_string(i) + ", prefix \"NPC\" ==\r\n";
	}
	// The budget of 1048576 leaves about 52 for each of the 20000 lines, too little to keep them
	// all.
	const auto summary = summarise_log(text, 1 << 20);
	EXPECT_GT(summary.not_itemized, 0u);
	// Both the clips and the threads must give way: a limit on one alone would still let the other
	// grow with the log.
	EXPECT_LT(summary.clips.size(), 20000u);
	EXPECT_LT(summary.run.threads, 20000u);
	// The line count is a plain number and stays exact past the budget: 3 header lines and 20000
	// more.
	EXPECT_EQ(summary.run.lines, 20003u);
}

TEST(LineSplitter, CutsAtLineFeedsAcrossPieces)
{
	LineSplitter splitter;
	std::vector<std::string> lines;
	std::vector<std::uint64_t> lengths;
	// The line is copied, since the view is to be used during the call only: the splitter goes on
	// to other text afterwards.
	const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) {
		lines.emplace_back(a_line);
		lengths.push_back(a_length);
	};
	// The pieces part the word "two" and then its CR from its LF. The line must come out whole and
	// without the CR, which the splitter can tell from a CR inside a line only once the next piece
	// arrives.
	splitter.feed("one\r\ntw", on_line);
	splitter.feed("o\r", on_line);
	splitter.feed("\nthree", on_line);
	// True says that the last line had no line feed; it is handed on all the same. The second call
	// has nothing left to hand on and returns false.
	EXPECT_TRUE(splitter.finish(on_line));
	EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
	// Lengths leave out the line's ending, so "two" is 3 although a CR and an LF followed it.
	EXPECT_EQ(lengths, (std::vector<std::uint64_t>{3, 3, 5}));
	EXPECT_FALSE(splitter.finish(on_line));

	// A long line keeps its start, and its length is counted to its end, however it arrives.
	LineSplitter longLines;
	lines.clear();
	lengths.clear();
	// The excess arrives in one piece here. For the next line it comes in later pieces, after the
	// limit is already reached: max_line, then 4, then 2, which makes max_line + 6 without the CR.
	longLines.feed(std::string(LineSplitter::max_line + 10, 'x') + "\r\n", on_line);
	longLines.feed(std::string(LineSplitter::max_line, 'y'), on_line);
	longLines.feed("yyyy", on_line);
	longLines.feed("yy\r", on_line);
	// A short line directly after a cut one shows that the length and the kept text start afresh.
	longLines.feed("\nz\n", on_line);
	// With its CR this line has exactly max_line bytes. It is not a cut line, and the CR must
	// still be taken off when the LF arrives by itself.
	longLines.feed(std::string(LineSplitter::max_line - 1, 'w') + "\r", on_line);
	longLines.feed("\n", on_line);
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_EQ(lines[0], std::string(LineSplitter::max_line, 'x'));
	EXPECT_EQ(lines[1], std::string(LineSplitter::max_line, 'y'));
	EXPECT_EQ(lines[2], "z");
	EXPECT_EQ(lines[3], std::string(LineSplitter::max_line - 1, 'w'));
	EXPECT_EQ(lengths, (std::vector<std::uint64_t>{LineSplitter::max_line + 10, LineSplitter::max_line + 6, 1,
	                                               LineSplitter::max_line - 1}));
}

TEST(LineKinds, ExplainedFillsInTheLinesParts)
{
	// The name is read out of the message and put where the table's meaning has a placeholder for
	// it.
	EXPECT_EQ(explained(LineKind::no_match, "no match for Jump", line_kind(LineKind::no_match).meaning),
	          "the character's project has no event named Jump");
	// The name occurs three times in this message, the first time behind the prefix NPC; the
	// meaning takes the one without it.
	EXPECT_EQ(explained(LineKind::not_found, "failed to convert NPCJump -> Jump, internal id for Jump not found!",
	                    line_kind(LineKind::not_found).meaning),
	          "the project knows Jump, but the graph playing the clip does not use it");
}

// Every pattern of the table is read back as its own kind (with sample parts).
TEST(LineKinds, EachPatternIsItsOwnKind)
{
	for (const auto& info : line_kinds()) {
		// The fatal kind is left out of the round trip and is tried with a message of its own
		// after the loop.
		if (info.kind == LineKind::fatal) {
			continue;
		}
		std::string message;
		// Makes a message from a pattern by replacing each <name> with a sample, so "a <n> b"
		// becomes "a 7 b". The walk relies on a '>' after each '<' in the table.
		for (std::size_t at = 0; at < info.pattern.size();) {
			const auto open = info.pattern.find('<', at);
			// Without a further placeholder the rest of the pattern is copied as it stands and the
			// walk ends. A pattern that ends in a placeholder leaves at equal to its size instead,
			// which ends the loop too.
			if (open == std::string_view::npos) {
				message.append(info.pattern.substr(at));
				break;
			}
			message.append(info.pattern.substr(at, open - at));
			const auto close = info.pattern.find('>', open);
			const auto name = info.pattern.substr(open + 1, close - open - 1);
			// The sample has to suit the part: a pattern that wants a number there would not match
			// a word.
			message += name == "time"                                                       ? "0.5"
			           : (name == "n" || name == "id" || name == "size" || name == "total") ? "7"
			                                                                                : "Word";
			at = close + 1;
		}
		const auto match = match_line(info.level, message);
		ASSERT_TRUE(match) << message;
		// Getting some match is not enough. When two patterns fit the same message, the one that
		// wins must be the one it was built from, so a new, broader pattern can fail this for
		// another entry.
		EXPECT_EQ(line_kind(match->kind).key, info.key) << message;
	}
	// A critical line needs no pattern to be known, while an info line with unknown text gives no
	// match.
	EXPECT_EQ(match_line("critical", "failed to create trampoline")->kind, LineKind::fatal);
	EXPECT_FALSE(match_line("info", "something else"));
}

// A patch written over another plugin's hook is written all the same: the installation is complete,
// and the line about the other plugin is a note of it, not a failure.
TEST(LogSummary, AnotherPluginsHookIsANoteOfACompleteInstallation)
{
	// Here the other plugin's hook is replaced, which the log gives as a warning; in the message
	// below the hook is kept and called, which is mere information. The reader takes both as
	// notes.
	const std::string displaced = "patch 1: the call at SkyrimSE.exe+0x1A2B3C led to OtherPlugin.dll+0x4D5E; that "
	                              "plugin's hook there no longer runs";
	const std::string shared = "patch 2: the call at SkyrimSE.exe+0x2B3C4D already leads to OtherPlugin.dll+0x5E6F; "
	                           "TandemCueMenderWrightlyDoven calls it in turn";
	const auto summary = summarise_log(log_of({
	    "[info] TandemCueMenderWrightlyDoven v0-2-0-0",
	    "[info] Hooking...",
	    "[warning] " + displaced,
	    "[info] " + shared,
	    "[info] ...success",
	}));
	// A warning about a patch must not count against the installation, nor turn up as a problem or
	// stray line.
	EXPECT_TRUE(summary.run.installation_complete());
	EXPECT_TRUE(summary.run.patch_problems.empty());
	EXPECT_EQ(summary.run.patch_notes, (std::vector<std::string>{displaced, shared}));
	EXPECT_TRUE(summary.problems.empty());
	EXPECT_TRUE(summary.stray.empty());

	const auto text = format_log_text(summary);
	// The first note must follow directly on the installation's line, which is why both are looked
	// for as one piece. The explanation is added after the log's own message.
	EXPECT_TRUE(holds(text, "Installation: every patch written (\"...success\")\n  note: " + displaced +
	                            ": written over another plugin's 5-byte call or jump"))
	    << text;
	EXPECT_TRUE(holds(text, "  note: " + shared + ": written over another plugin's call")) << text;
	EXPECT_FALSE(holds(text, "not complete")) << text;
	EXPECT_TRUE(log_json(summary)["run"]["installation_complete"].get<bool>());

	// Complete takes "...success" and no patch that was not written.
	const std::string not_written =
	    "[error] patch 3 (call to HookedCallB) at SkyrimSE.exe+0xB0D10E was not written: its bytes cannot be read";
	struct Case
	{
		std::vector<std::string> lines;
		bool complete;
	};
	// The rows take the two conditions apart: the second has "...success" but a patch that was not
	// written, the fourth has its patches but no "...success", and the third lacks both. A first
	// line with the plugin's version is not needed for the answer.
	const std::vector<Case> cases{
	    {{"[info] Hooking...", "[warning] " + displaced, "[info] ...success"}, true},
	    {{"[info] Hooking...", not_written, "[info] ...success"}, false},
	    {{"[info] Hooking...", "[error] 1 of 5 patches were not written"}, false},
	    {{"[info] Hooking...", "[warning] " + displaced}, false},
	};
	for (const auto& c : cases) {
		// The last line alone does not identify a row, as two rows end in "...success", but
		// together with the expected value it does.
		SCOPED_TRACE(c.lines.back());
		const auto run = summarise_log(log_of(c.lines)).run;
		EXPECT_EQ(run.installation_complete(), c.complete);
	}
}

// The plugin writes a fatal report's message as it is, its line breaks too, and ends it with CR LF:
// the lines without the log's header after a critical line are the rest of its message.
TEST(LogSummary, LinesWithoutTheHeaderAfterACriticalLineContinueItsMessage)
{
	// The message comes from the function that words it, so a change to its wording or line breaks
	// is tested here at once.
	const auto message = REL::messages::failed_to_locate("Data/SKSE/Plugins/versionlib-1-6-1170-0.bin");
	const auto first_break = message.find('\n');
	ASSERT_NE(first_break, std::string::npos) << "the fixture needs a message of two lines";
	std::string text = log_of(header);
	// Added by hand after log_of, with the message's own line feed left in: its second line
	// therefore starts without time, level or thread.
	text += "[2026-12-31 07:25:20.276] [critical] [264] " + message + "\r\n";
	{
		const auto summary = summarise_log(text);
		EXPECT_EQ(summary.run.fatal, message);
		EXPECT_EQ(summary.unknown_lines, 0u);
		ASSERT_EQ(summary.problems.size(), 1u);
		EXPECT_EQ(summary.problems[0].kind, LineKind::fatal);
		// Two lines of the file, but one event: the continuation adds to the message, not to the
		// count.
		EXPECT_EQ(summary.problems[0].count, 1u);
		EXPECT_EQ(summary.problems[0].examples, std::vector<std::string>{message});
		ASSERT_EQ(summary.stray.size(), 1u);
		EXPECT_EQ(summary.stray[0].message, message);
		// The header's 3 lines and 2 for the message. A continuation line still counts as a line
		// of the file, so later line numbers stay right.
		EXPECT_EQ(summary.run.lines, 5u);

		// Each of its lines under the first, in words.
		const auto words = format_log_text(summary);
		// The second line is indented by two spaces under the first. Its first 40 characters are
		// enough to find it, whatever becomes of the rest.
		EXPECT_TRUE(holds(words, "The run ended with a fatal report: " + message.substr(0, first_break) + "\n  " +
		                             message.substr(first_break + 1, 40)))
		    << words;
		EXPECT_FALSE(holds(words, "Lines the reader does not know")) << words;
	}

	// A line with the header ends the message; a line without one after it is unknown again, as is
	// one after any line that is not critical.
	text = log_of(header) + "[2026-12-31 07:25:20.276] [critical] [264] first\nsecond\r\n" +
	       log_of({"[info] ...success"}) + "third\r\n" + log_of({"[error] 2 of 5 patches were not written"}) +
	       "fourth\r\n";
	// "second" follows the critical line directly and joins it. "third" comes after an info line
	// and "fourth" after an error line, so neither has a message to continue, even though a
	// critical line came earlier.
	const auto summary = summarise_log(text);
	EXPECT_EQ(summary.run.fatal, "first\nsecond");
	EXPECT_EQ(summary.unknown_lines, 2u);
	ASSERT_EQ(summary.unknown_examples.size(), 2u);
	EXPECT_EQ(summary.unknown_examples[0].text, "third");
	EXPECT_EQ(summary.unknown_examples[1].text, "fourth");

	// The log ends in the middle of the message's second line: the message holds what there is.
	const auto cut = summarise_log(log_of(header) + "[2026-12-31 07:25:20.276] [critical] [264] load failed: the "
	                                                "file\nis cu");
	// The open message must be closed off when the input ends, or its last part would be lost with
	// no later header line to end it.
	EXPECT_EQ(cut.run.fatal, "load failed: the file\nis cu");
	EXPECT_TRUE(cut.run.cut_last_line);
	EXPECT_EQ(cut.unknown_lines, 0u);
	ASSERT_EQ(cut.problems.size(), 1u);
	// A critical line with a pattern of its own keeps that kind and still becomes the run's fatal
	// message.
	EXPECT_EQ(cut.problems[0].kind, LineKind::load_failed);
}

// "the report after activation failed" ends its thread's report: the game went on, and the
// activation is counted as cut short by that error, not as unfinished.
TEST(LogSummary, AFailedSecondHalfCutsItsActivationShort)
{
	// With a_failed the report breaks off after the original triggers with the error line and has
	// no END; otherwise it runs to its END with Jump as the final trigger.
	const auto report = [](std::string a_thread, bool a_failed) {
		std::vector<std::string> lines{
		    "[info] [" + a_thread + "] ==== START Clip, prefix \"NPC\" ====",
		    "[info] [" + a_thread + "] ===triggers pre activation===",
		    "[info] [" + a_thread + "]  1: NPCJump",
		    "[info] [" + a_thread + "] ===activating synchronized clip===",
		    "[info] [" + a_thread + "] ===done activating===",
		    "[info] [" + a_thread + "] ===original triggers===",
		    "[info] [" + a_thread + "]  no original triggers",
		};
		if (a_failed) {
			lines.push_back("[error] [" + a_thread + "] the report after activation failed");
			return lines;
		}
		lines.insert(lines.end(),
		             {"[info] [" + a_thread + "] ===triggers from binding===",
		              "[info] [" + a_thread + "]  no triggers from binding",
		              "[info] [" + a_thread + "] ===final triggers===", "[info] [" + a_thread + "]  1: Jump",
		              "[info] [" + a_thread + "] ==== END Clip, prefix \"NPC\" ===="});
		return lines;
	};
	// Thread 7's report fails while thread 8's runs beside it; thread 7 goes on with another.
	auto lines = header;
	const auto failed = report("7", true);
	const auto whole = report("8", false);
	// The failed report has 8 lines and the whole one 12, so thread 8 goes on alone after the
	// failure, and its report must not be ended by thread 7's error.
	for (std::size_t i = 0; i < whole.size(); ++i) {
		if (i < failed.size()) {
			lines.push_back(failed[i]);
		}
		lines.push_back(whole[i]);
	}
	// This START on thread 7 would make the failed report unfinished, by a new START, if the error
	// had not closed it first.
	const auto again = report("7", false);
	lines.insert(lines.end(), again.begin(), again.end());
	const auto summary = summarise_log(log_of(lines));

	EXPECT_TRUE(summary.unfinished.empty());
	const auto* clip = clip_named(summary, "Clip");
	ASSERT_TRUE(clip);
	// The cut activation counts as one that took place, but it is not among the examples: the
	// single entry below has a count of 2 for the two whole reports.
	EXPECT_EQ(clip->activated, 3u);
	EXPECT_EQ(clip->cut.count, 1u);
	EXPECT_EQ(clip->cut.first_line, 4u);
	EXPECT_EQ(clip->cut.first_thread, "7");
	ASSERT_EQ(clip->activations.size(), 1u);
	EXPECT_EQ(clip->activations[0].count, 2u);
	EXPECT_EQ(clip->activations[0].first.final, triggers({{"1", "Jump"}}));
	ASSERT_EQ(clip->failures.size(), 1u);
	EXPECT_EQ(clip->failures[0].kind, LineKind::report_after_failed);
	ASSERT_EQ(summary.problems.size(), 1u);
	// The error stands within the report it ends, so it is charged to that report's clip and is
	// not stray.
	EXPECT_EQ(summary.problems[0].clips, std::vector<std::string>{"Clip"});

	const auto text = format_log_text(summary);
	EXPECT_TRUE(holds(text, "  1 report cut short by \"the report after activation failed\" (first at line 4, thread "
	                        "7): the game went on"))
	    << text;
	// The same report must not be told twice in different ways, as cut short and as unfinished.
	EXPECT_FALSE(holds(text, "Unfinished")) << text;
	EXPECT_FALSE(holds(text, "the game stopped")) << text;
	const auto json = log_json(summary);
	EXPECT_EQ(json["clips"][0]["cut_reports"]["count"], 1);
	EXPECT_TRUE(json["unfinished"].empty());

	// Without an open report on its thread the line is a failure and nothing more.
	const auto alone = summarise_log(log_of(with_header({"[error] [9] the report after activation failed"})));
	// The line names no clip, so no entry may be made up for it.
	EXPECT_TRUE(alone.clips.empty());
	ASSERT_EQ(alone.stray.size(), 1u);
	EXPECT_EQ(alone.stray[0].kind, LineKind::report_after_failed);
}

// A problem group's meaning names what its lines named, up to five and then how many more.
TEST(LogSummary, AProblemGroupNamesItsEvents)
{
	// Puts the lines into one fix-up block for Clip, so they are failures of a known clip and fall
	// into one group where their kind is the same.
	const auto block = [](std::vector<std::string> a_lines) {
		std::vector<std::string> lines{"[info]     == fixing up sync clip triggers in Clip, prefix \"NPC\" =="};
		lines.insert(lines.end(), a_lines.begin(), a_lines.end());
		lines.emplace_back("[info]     == done ==");
		return with_header(lines);
	};
	const auto two =
	    summarise_log(log_of(block({"[error]     no match for BloodSpurt", "[error]     no match for CameraShakeHeavy",
	                                "[error]     no match for BloodSpurt"})));
	ASSERT_EQ(two.problems.size(), 1u);
	const auto& group = two.problems[0];
	// Three lines but two names: the group counts lines, while the count with the names is of
	// different names. The repeated BloodSpurt adds to the first alone, and the names keep the
	// order of their first appearance.
	EXPECT_EQ(group.count, 3u);
	ASSERT_EQ(group.named.size(), 1u);
	EXPECT_EQ(group.named[0].placeholder, "<rest>");
	EXPECT_EQ(group.named[0].names, (std::vector<std::string>{"BloodSpurt", "CameraShakeHeavy"}));
	EXPECT_EQ(group.named[0].count, 2u);
	const std::string meaning = "the character's project has no event named BloodSpurt and CameraShakeHeavy";
	EXPECT_EQ(problem_meaning(group), meaning);
	// Nothing is filled in here, so the remedy equals the table's text.
	EXPECT_EQ(problem_remedy(group), line_kind(LineKind::no_match).remedy);
	const auto text = format_log_text(two);
	EXPECT_TRUE(holds(text, "(clips: Clip): " + meaning + ". To fix: ")) << text;
	// A placeholder left standing in the words would mean that the names were not put in.
	EXPECT_FALSE(holds(text, "named <rest>")) << text;
	EXPECT_EQ(log_json(two)["problems"][0]["meaning"], meaning);

	// Seven events; a pattern that holds its part twice; one event.
	std::vector<std::string> seven;
	// The event is in the message three times, once with its prefix, and must still be collected
	// as one name.
	for (const auto* event : {"A1", "B2", "C3", "D4", "E5", "F6", "G7"}) {
		seven.push_back(std::string{"[error]     failed to convert NPC"} + event + " -> " + event +
		                ", internal id for " + event + " not found!");
	}
	const auto many = summarise_log(log_of(block(seven)));
	ASSERT_EQ(many.problems.size(), 1u);
	// Seven names: the first five are listed and 7 - 5 = 2 are left for the count.
	EXPECT_EQ(problem_meaning(many.problems[0]),
	          "the project knows A1, B2, C3, D4, E5 and 2 more, but the graph playing the clip does not use it");
	const auto one = summarise_log(log_of(block({"[error]     no match for Jump"})));
	EXPECT_EQ(problem_meaning(one.problems[0]), "the character's project has no event named Jump");
	// A meaning without a part stays as the table has it.
	const auto none = summarise_log(log_of(block({"[error]     invalid id!"})));
	// The line has no variable part, so the group has no list of names, not even an empty one.
	EXPECT_TRUE(none.problems[0].named.empty());
	EXPECT_EQ(problem_meaning(none.problems[0]), line_kind(LineKind::invalid_id).meaning);
}

// What a crash leaves: a line of NUL bytes longer than the splitter keeps. It is listed by its
// first characters, shown, with its length.
TEST(LogSummary, AVeryLongLineIsListedByItsStart)
{
	// Past the splitter's limit, so the summary gets a shortened line together with its full
	// length and must report the latter.
	const std::size_t length = LineSplitter::max_line + 4000;
	std::string line(length, '\0');
	// Lies beyond the 200 characters that are listed, so the word must not appear in the example.
	line.replace(300, 4, "tail");
	const auto summary = summarise_log(log_of(header) + line + "\r\n" + log_of({"[info] ...success"}));
	ASSERT_EQ(summary.unknown_examples.size(), 1u);
	const auto& example = summary.unknown_examples[0];
	EXPECT_EQ(example.line, 4u);
	// The full 4000 over the limit are included, although the splitter kept only max_line bytes of
	// the line.
	EXPECT_EQ(example.length, length);
	EXPECT_FALSE(example.whole);
	std::string nuls;
	for (int i = 0; i < 200; ++i) {
		// A NUL is shown by its symbol, three bytes in UTF-8. The 200 symbols are 600 bytes, so a
		// limit that counted bytes of the output would fail the comparison.
		nuls += "\u2400";
	}
	EXPECT_EQ(example.text, nuls);
	const auto text = format_log_text(summary);
	EXPECT_TRUE(holds(text, "  line 4: " + nuls + "... (" + std::to_string(length) + " bytes in all)\n")) << text;
	EXPECT_EQ(log_json(summary)["unknown_lines"]["examples"][0]["length"], length);

	// A short line is listed whole, its controls shown; 200 characters count as characters.
	std::string wide;
	// Two bytes for each character: 250 characters are 500 bytes. The cut at 200 characters falls
	// at byte 400, and the reported length stays in bytes.
	for (int i = 0; i < 250; ++i) {
		wide += "\u00e9";
	}
	const auto shorter = summarise_log(log_of(header) + "tab\tand\x1b[31mred\r\n" + wide + "\r\n");
	ASSERT_EQ(shorter.unknown_examples.size(), 2u);
	// The tab is left as it is, while the escape character is replaced by its symbol and so cannot
	// act on a terminal.
	EXPECT_EQ(shorter.unknown_examples[0].text, "tab\tand\u241b[31mred");
	EXPECT_TRUE(shorter.unknown_examples[0].whole);
	EXPECT_EQ(shorter.unknown_examples[1].text, wide.substr(0, 400));
	EXPECT_FALSE(shorter.unknown_examples[1].whole);
	EXPECT_EQ(shorter.unknown_examples[1].length, 500u);
}

// A log that changed moments before it was read and ends in the middle of a line or of an
// activation may be one the game is still writing; an older one, or one that ends where a line and
// an activation end, is read as today.
TEST(LogSummary, ALogThatChangedLatelyMayStillBeWritten)
{
	// One text ends inside an activation, the other after a closed block. Appending part of a
	// header to the second makes a cut line with nothing else open, so the two causes are tested
	// apart.
	const auto started = log_of(
	    with_header({"[info] [36] ==== START Hug, prefix \"NPC\" ====", "[info] [36] ===triggers pre activation==="}));
	const auto ended = log_of(
	    with_header({"[info]     == fixing up sync clip triggers in Hug, prefix \"NPC\" ==", "[info]     == done =="}));
	struct Case
	{
		// The fields are the row's name for failure messages, the log, whether it changed lately,
		// the expected flag and a phrase the words must hold.
		const char* name;
		std::string text;
		bool lately;
		bool may_still_be_written;
		const char* said; // in the words
	};
	const std::vector<Case> cases{
	    {"a cut line, lately", ended + "[2026-12-31 07:25:2", true, true,
	     "The file ends in the middle of a line: the game may still be writing it"},
	    {"a cut line, long ago", ended + "[2026-12-31 07:25:2", false, false,
	     "The file ends in the middle of a line: the game stopped while it wrote it."},
	    {"an open activation, lately", started, true, true,
	     "the log ends before its END: the game may still be writing it"},
	    {"an open activation, long ago", started, false, false,
	     "the log ends before its END: the game stopped during the activation"},
	    {"a whole log, lately", ended, true, false, "Installation: every patch written"},
	};
	for (const auto& c : cases) {
		// The summariser is driven by hand, since the two facts that are not lines have to be told
		// to it between the last line and finish.
		LogSummariser summariser;
		LineSplitter splitter;
		const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) {
			summariser.line(a_line, a_length);
		};
		splitter.feed(c.text, on_line);
		// The splitter's finish comes before the summariser's: it hands over the unended line and
		// says whether there was one.
		if (splitter.finish(on_line)) {
			summariser.cut_last_line();
		}
		if (c.lately) {
			summariser.changed_lately();
		}
		const auto summary = summariser.finish();
		// The flag takes both conditions: a recent change and an end in the middle of something.
		// The whole log that changed lately therefore has it false.
		EXPECT_EQ(summary.run.may_still_be_written, c.may_still_be_written) << c.name;
		EXPECT_EQ(log_json(summary)["run"]["may_still_be_written"], c.may_still_be_written) << c.name;
		const auto text = format_log_text(summary);
		EXPECT_TRUE(holds(text, c.said)) << c.name << "\n" << text;
		// The words blame a stop only for an older log that breaks off. A whole log has nothing to
		// explain, and a recent one may simply not be done.
		EXPECT_EQ(holds(text, "stopped"), !c.lately && c.text != ended) << c.name << "\n" << text;
		// The part points to the summary and does not own it, so the summary has to live until the
		// page is made.
		const PagePart part{"game", "game.log", &summary, std::nullopt};
		// The page is given one part, as a range made from a pointer and a length of 1.
		const auto page = format_log_page({&part, 1});
		EXPECT_EQ(holds(page, "the game may still be writing it"), c.may_still_be_written) << c.name;
		EXPECT_EQ(holds(page, "stopped"), !c.lately && c.text != ended) << c.name;
	}
}

// Times stay as the log wrote them, with their number beside them for tools: a trigger's seconds
// from the clip's start, an activation's since the run's first line, over a month's end and a leap
// day; a time that is no finite number has none.
TEST(LogJson, EachTimeHasItsSeconds)
{
	struct Case
	{
		std::string_view from;
		std::string_view to;
		std::optional<double> seconds;
	};
	// From 28 February to 1 March is two days in 2028, a leap year, and one in 2027. A later time
	// before an earlier one gives a negative number, not none. The last two have no value because
	// of month 13 and because of the missing milliseconds.
	const std::vector<Case> between{
	    {"2026-12-31 07:25:20.275", "2026-12-31 07:25:21.000", 0.725},
	    {"2026-12-31 23:59:59.500", "2027-01-01 00:00:00.250", 0.75},
	    {"2028-02-28 12:00:00.000", "2028-03-01 12:00:00.000", 2 * 86400.0},
	    {"2027-02-28 12:00:00.000", "2027-03-01 12:00:00.000", 86400.0},
	    {"2027-01-01 00:00:01.000", "2027-01-01 00:00:00.000", -1.0},
	    {"2026-12-31 07:25:20.275", "2026-13-31 07:25:20.275", std::nullopt},
	    {"2026-12-31 07:25:20", "2026-12-31 07:25:20.275", std::nullopt},
	};
	for (const auto& c : between) {
		const auto seconds = seconds_between(c.from, c.to);
		// Compares whether there is a value first and stops on a difference, so the expected value
		// is read only where there is one.
		ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.from << " " << c.to;
		if (seconds) {
			EXPECT_NEAR(*seconds, *c.seconds, 1e-9) << c.from << " " << c.to;
		}
	}

	// The four times are a plain number, one with an exponent, one that is not finite and one that
	// is no number as a whole. The report goes without some of its sections and is still a
	// complete activation, as it has its END.
	auto text = log_of(with_header({"[info] ==== START Clip, prefix \"NPC\" ====",
	                                "[info] ===triggers pre activation===", "[info]  0.5: NPCAttack",
	                                "[info]  1e-05: NPCJump", "[info]  nan: NPCRoll", "[info]  1.2.3: NPCHit",
	                                "[info] ===final triggers===", "[info] ==== END Clip, prefix \"NPC\" ===="}));
	// The activation's lines a second and a half after the run's first.
	const auto start = text.find("==== START");
	// rfind looks backward from START and so finds the time of that same line. The new time is as
	// long as the old one, and the later lines keep theirs: the activation takes its time from its
	// START.
	text.replace(text.rfind("07:25:20.275", start), 12, "07:25:21.775");
	const auto json = log_json(summarise_log(text));
	const auto& activation = json["clips"][0]["usual_activation"];
	EXPECT_EQ(activation["time"], "2026-12-31 07:25:21.775");
	// 21.775 less the 20.275 of the run's first line.
	EXPECT_NEAR(activation["seconds"].get<double>(), 1.5, 1e-9);
	const auto& pre = activation["pre"];
	// A trigger whose time cannot be read is kept, in its place, with the text of the time as it
	// was logged.
	ASSERT_EQ(pre.size(), 4U) << pre.dump();
	EXPECT_EQ(pre[0]["time"], "0.5");
	EXPECT_EQ(pre[0]["seconds"], 0.5);
	EXPECT_EQ(pre[1]["seconds"], 1e-05);
	EXPECT_EQ(pre[2]["time"], "nan");
	EXPECT_TRUE(pre[2]["seconds"].is_null());
	// "1.2.3" begins with a number but does not end with it, and a partial reading is not
	// accepted. The null stands for both this and nan, for which JSON has no number.
	EXPECT_TRUE(pre[3]["seconds"].is_null());
}
