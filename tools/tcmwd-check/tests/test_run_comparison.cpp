// What changed from one run to the next: each trigger of a clip's activation matched by its event and
// its time within a millisecond, repeats in their order, and told mended, broken, failing for another
// cause, added or gone; and for the whole run the clips of one run only, the problem groups new and
// gone, the installation and the versions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "log/ComparisonText.h"
#include "log/RunComparison.h"

using namespace tcmwd::check;

namespace
{
	// The time stays text, as a log line gives it, so the cases control its digits exactly; the
	// trigger has no payload.
	Trigger at(std::string a_time, std::string a_event)
	{
		return {std::move(a_time), std::move(a_event), std::nullopt};
	}

	// An activation of the prefix "NPC": the triggers before it and their final events, and the
	// lines of its report that say why a trigger was left alone.
	Activation activation(const std::vector<Trigger>& a_pre, const std::vector<std::string>& a_final,
	                      std::vector<ActivationProblem> a_problems = {})
	{
		Activation out;
		out.pre = a_pre;
		// A final event takes the time of the trigger at the same index, so a_final must not be
		// longer than a_pre, or the index would run past its end.
		for (std::size_t i = 0; i < a_final.size(); ++i) {
			out.final.push_back(at(a_pre[i].time, a_final[i]));
		}
		out.problems = std::move(a_problems);
		return out;
	}

	struct Change
	{
		TriggerChangeKind kind;
		std::string_view time;
		std::string_view event;
	};

	struct ActivationCase
	{
		std::string_view name;
		Activation before;
		Activation now;
		// In the order compare_activations returns them. Where a case has both, the added trigger
		// comes before the one that is gone.
		std::vector<Change> changes;
	};

	// Two reasons for the same trigger NPCJump to be left alone. They differ in kind, which is
	// what makes the case of another cause a change although the final event is NPCJump both
	// times.
	const ActivationProblem no_jump{LineKind::no_match, "no match for Jump"};
	const ActivationProblem jump_not_used{LineKind::not_found,
	                                      "failed to convert NPCJump -> Jump, internal id for Jump not found!"};
} // namespace

TEST(RunComparison, EachTriggerIsToldByWhatChanged)
{
	using enum TriggerChangeKind;
	// A trigger counts as rewritten when its final event has lost the prefix: NPCJump ending as
	// Jump is mended or fine, ending as NPCJump it has failed. For the time limit, 0.5 to 0.5009
	// is 0.9 ms and the same trigger, while 0.5 to 0.502 is 2 ms and so one added and one gone.
	const std::vector<ActivationCase> cases{
	    {"unchanged",
	     activation({at("0.5", "NPCAttack"), at("1", "NPCJump")}, {"Attack", "NPCJump"}, {no_jump}),
	     activation({at("0.5", "NPCAttack"), at("1", "NPCJump")}, {"Attack", "NPCJump"}, {no_jump}),
	     {}},
	    {"mended",
	     activation({at("0.5", "NPCAttack"), at("1", "NPCJump")}, {"Attack", "NPCJump"}, {no_jump}),
	     activation({at("0.5", "NPCAttack"), at("1", "NPCJump")}, {"Attack", "Jump"}),
	     {{mended, "1", "NPCJump"}}},
	    {"broken",
	     activation({at("0.5", "NPCAttack"), at("1", "NPCJump")}, {"Attack", "Jump"}),
	     activation({at("0.5", "NPCAttack"), at("1", "NPCJump")}, {"Attack", "NPCJump"}, {no_jump}),
	     {{broken, "1", "NPCJump"}}},
	    {"another cause",
	     activation({at("1", "NPCJump")}, {"NPCJump"}, {no_jump}),
	     activation({at("1", "NPCJump")}, {"NPCJump"}, {jump_not_used}),
	     {{other_cause, "1", "NPCJump"}}},
	    // Within a millisecond a trigger is the same; a trigger moved further is another one.
	    {"moved within a millisecond",
	     activation({at("0.5", "NPCAttack")}, {"Attack"}),
	     activation({at("0.5009", "NPCAttack")}, {"Attack"}),
	     {}},
	    {"moved further",
	     activation({at("0.5", "NPCAttack")}, {"Attack"}),
	     activation({at("0.502", "NPCAttack")}, {"Attack"}),
	     {{added, "0.502", "NPCAttack"}, {gone, "0.5", "NPCAttack"}}},
	    {"added and gone",
	     activation({at("0.5", "NPCAttack"), at("0.75", "NPCHit")}, {"Attack", "Hit"}),
	     activation({at("0.5", "NPCAttack"), at("1", "NPCJump")}, {"Attack", "NPCJump"}, {no_jump}),
	     {{added, "1", "NPCJump"}, {gone, "0.75", "NPCHit"}}},
	    // Three triggers of one event at one time: the first two pair with the old two in order, and
	    // the third is new; its failure is the new one's.
	    {"repeats in order",
	     activation({at("0.5", "NPCHit"), at("0.5", "NPCHit")}, {"Hit", "Hit"}),
	     activation({at("0.5", "NPCHit"), at("0.5", "NPCHit"), at("0.5", "NPCHit")}, {"Hit", "Hit", "Hit"}),
	     {{added, "0.5", "NPCHit"}}},
	    // Another event at the same time is another trigger.
	    {"renamed",
	     activation({at("0.5", "NPCAttack")}, {"Attack"}),
	     activation({at("0.5", "NPCStrike")}, {"Strike"}),
	     {{added, "0.5", "NPCStrike"}, {gone, "0.5", "NPCAttack"}}},
	};
	for (const auto& test : cases) {
		// The prefix is given for each run separately, so each side's events are judged by its
		// own.
		const auto changes = compare_activations(test.before, "NPC", test.now, "NPC");
		// Must stop on a difference in length, because the loop indexes both lists; the message
		// spells out the changes that were found.
		ASSERT_EQ(changes.size(), test.changes.size()) << test.name << ": " << trigger_changes_text(changes);
		for (std::size_t i = 0; i < changes.size(); ++i) {
			EXPECT_EQ(changes[i].kind, test.changes[i].kind) << test.name << " " << i;
			EXPECT_EQ(changes[i].trigger.time, test.changes[i].time) << test.name << " " << i;
			EXPECT_EQ(changes[i].trigger.event, test.changes[i].event) << test.name << " " << i;
		}
	}
}

TEST(RunComparison, AChangeSaysWhatHappenedInBothRuns)
{
	const auto broken = compare_activations(activation({at("1", "NPCJump")}, {"Jump"}), "NPC",
	                                        activation({at("1", "NPCJump")}, {"NPCJump"}, {no_jump}), "NPC");
	ASSERT_EQ(broken.size(), 1U);
	// A broken trigger is told with its old result, the new cause and the advice on fixing it. The
	// mended text below names the old cause but leaves the advice out.
	EXPECT_EQ(trigger_change_text(broken[0]),
	          "broken: 1: NPCJump: rewritten to Jump before; now fails: no match for Jump: the character's project "
	          "has no event named Jump. To fix: add it to the behaviour project, or fix the spelling of the trigger");
	// No changes still give words, so a caller can print the result without a check for an empty
	// list.
	EXPECT_EQ(trigger_changes_text({}), "as before");
	const auto mended = compare_activations(activation({at("1", "NPCJump")}, {"NPCJump"}, {no_jump}), "NPC",
	                                        activation({at("1", "NPCJump")}, {"Jump"}), "NPC");
	EXPECT_EQ(trigger_changes_text(mended), "1 trigger changed: mended: 1: NPCJump: failed before (no match for "
	                                        "Jump: the character's project has no event named Jump); now rewritten "
	                                        "to Jump");
}

namespace
{
	// One log line in the plugin's format, with its line break. All lines share the same time, and
	// the same thread unless one is given, so they read as one sequence.
	std::string line(std::string_view a_level, std::string_view a_message, std::string_view a_thread = "264")
	{
		return fmt::format("[2026-12-31 07:25:20.275] [{}] [{}] {}\n", a_level, a_thread, a_message);
	}

	// The opening of a run whose installation succeeded: the version, then the hooking and success
	// lines.
	std::string started(std::string_view a_version = "0-2-0-0")
	{
		return line("info", fmt::format("TandemCueMenderWrightlyDoven v{}", a_version)) + line("info", "Hooking...") +
		       line("info", "...success");
	}

	// A clip's whole activation report of one trigger, 1 s NPCJump, rewritten or not found.
	std::string played(std::string_view a_clip, bool a_jump_known)
	{
		// Shared by the START, fix-up and END lines, which must name the same clip and prefix to
		// belong to one activation.
		const auto head = fmt::format("{}, prefix \"NPC\"", a_clip);
		std::string out = line("info", fmt::format("==== START {} ====", head)) +
		                  line("info", "===triggers pre activation===") + line("info", " 1: NPCJump") +
		                  line("info", "===activating synchronized clip===") +
		                  line("info", fmt::format("    == fixing up sync clip triggers in {} ==", head));
		// The failure is written at the error level and the rewrite as info, as the plugin does.
		// The final trigger further down has to agree with this choice, or the report would
		// contradict itself.
		out += a_jump_known ? line("info", "    NPCJump -> Jump") : line("error", "    no match for Jump");
		out += line("info", "    == done ==") + line("info", "===done activating===") +
		       line("info", "===original triggers===") + line("info", " no original triggers") +
		       line("info", "===triggers from binding===") + line("info", " no triggers from binding") +
		       line("info", "===final triggers===") + line("info", a_jump_known ? " 1: Jump" : " 1: NPCJump") +
		       line("info", fmt::format("==== END {} ====", head));
		return out;
	}
} // namespace

TEST(RunComparison, TheWholeRunSaysWhatChanged)
{
	// KillA fails and KillB and Gone are rewritten, so the later run can mend one clip, leave one
	// as it was and lose one.
	const auto before =
	    summarise_log(started() + played("KillA", false) + played("KillB", true) + played("Gone", true));
	// A run compared with itself is the base case: all 3 clips are in both and nothing has
	// changed.
	const auto same = compare_runs(before, before);
	EXPECT_TRUE(same.as_before());
	EXPECT_EQ(same.clips.size(), 3U);
	EXPECT_NE(format_comparison_text(same, before, before)
	              .find("As before: nothing changed since the old run (3 clips "
	                    "in both)."),
	          std::string::npos);

	const auto patch = "patch 2 (call to HookedCallA) at SkyrimSE.exe+0x1 was not written: no trampoline block";
	// Written out instead of using started(), because this run has another version and an
	// installation that ends without the success line.
	const auto now = summarise_log(line("info", "TandemCueMenderWrightlyDoven v0-3-0-0") + line("info", "Hooking...") +
	                               line("error", patch) + line("error", "1 of 5 patches were not written") +
	                               played("KillA", true) + played("KillB", true) + played("New", true));
	const auto changed = compare_runs(before, now);
	EXPECT_FALSE(changed.as_before());
	ASSERT_TRUE(changed.plugin_version);
	EXPECT_EQ(changed.plugin_version->before, "0-2-0-0");
	EXPECT_EQ(changed.plugin_version->now, "0-3-0-0");
	ASSERT_TRUE(changed.installation.verdict);
	EXPECT_EQ(changed.installation.verdict->now, "not complete");
	EXPECT_EQ(changed.installation.problems_new, (std::vector<std::string>{patch, "1 of 5 patches were not written"}));
	// Holds the clips of both runs, changed or not: KillA and KillB. Gone and New go to the lists
	// of one run only.
	ASSERT_EQ(changed.clips.size(), 2U);
	EXPECT_EQ(changed.clips_changed(), 1U);
	ASSERT_EQ(changed.clips[0].triggers.size(), 1U);
	EXPECT_EQ(changed.clips[0].triggers[0].kind, TriggerChangeKind::mended);
	ASSERT_EQ(changed.only_before.size(), 1U);
	EXPECT_EQ(changed.only_before[0].name, "Gone");
	ASSERT_EQ(changed.only_now.size(), 1U);
	EXPECT_EQ(changed.only_now[0].name, "New");
	// No "no match" line now, two installation error kinds new.
	ASSERT_EQ(changed.problems_gone.size(), 1U);
	EXPECT_EQ(changed.problems_gone[0].kind, LineKind::no_match);
	EXPECT_EQ(changed.problems_new.size(), 2U);
	const auto text = format_comparison_text(changed, before, now);
	for (const auto* part :
	     {"Plugin version: 0-2-0-0 before, 0-3-0-0 now", "Installation: every patch written before, not complete now",
	      "not written now: patch 2", "Clip KillA, prefix \"NPC\":\n  mended: 1: NPCJump",
	      "Clips played in the old run only:\n  Gone", "Clips played in the new run only:\n  New",
	      "1 clip played in both runs is as before", "What changed: 1 clip of 2 played in both runs"}) {
		// Looks for parts of the text, so the order of the sections and the lines between them are
		// left open.
		EXPECT_NE(text.find(part), std::string::npos) << part << " not in:\n" << text;
	}
}

TEST(RunComparison, AClipNotActivatedInBothIsJudgedByItsFailures)
{
	// A fix-up block without START and END around it: the summary then knows the clip and its
	// failures, but has no activation whose triggers could be matched.
	const auto block = [](bool a_known) {
		return line("info", "    == fixing up sync clip triggers in KillA, prefix \"NPC\" ==") +
		       (a_known ? line("info", "    NPCJump -> Jump") : line("error", "    no match for Jump")) +
		       line("info", "    == done ==");
	};
	const auto before = summarise_log(started() + block(false));
	const auto now = summarise_log(started() + block(true));
	const auto changes = compare_runs(before, now);
	ASSERT_EQ(changes.clips.size(), 1U);
	const auto& clip = changes.clips[0];
	// Tells that the trigger list was never compared, so its being empty means nothing; the
	// verdict comes from the failures new and gone.
	EXPECT_FALSE(clip.triggers_compared);
	EXPECT_TRUE(clip.failures_new.empty());
	ASSERT_EQ(clip.failures_gone.size(), 1U);
	EXPECT_EQ(clip.failures_gone[0].message, "no match for Jump");
}

TEST(RunComparison, TheGameVersionIsTheOneTheLogNames)
{
	const auto old_game = summarise_log(started() + line("critical", "Unsupported runtime version 1-5-38-0"));
	const auto new_game = summarise_log(started());
	EXPECT_EQ(logged_game_version(old_game.run), "1-5-38-0");
	const auto changes = compare_runs(old_game, new_game);
	ASSERT_TRUE(changes.game_version);
	EXPECT_EQ(changes.game_version->before, "1-5-38-0");
	// The second log has no line that names the game's version, so the value is empty and the text
	// says "not named now" instead of guessing that it stayed the same.
	EXPECT_FALSE(changes.game_version->now);
	EXPECT_NE(format_comparison_text(changes, old_game, new_game).find("Game version: 1-5-38-0 before, not named now"),
	          std::string::npos);
}

TEST(RunComparison, AnActivationIsComparedWithThePreviousRunsClip)
{
	const auto before = summarise_log(started() + played("KillA", false));
	const auto now = summarise_log(started() + played("KillA", true) + played("New", true));
	const auto* old_clip = find_clip(before, "KillA", "NPC");
	ASSERT_NE(old_clip, nullptr);
	// A clip is found by name and prefix together; the right name with another prefix is not the
	// same clip.
	EXPECT_EQ(find_clip(before, "KillA", "Other"), nullptr);
	const auto changes = compare_with_clip(*old_clip, now.clips[0].activations.front().first);
	// An empty result means there was nothing to compare with, while an empty list inside it would
	// mean that nothing changed.
	ASSERT_TRUE(changes);
	ASSERT_EQ(changes->size(), 1U);
	EXPECT_EQ((*changes)[0].kind, TriggerChangeKind::mended);
	// A clip the old run prepared but never activated to its END has nothing to compare with.
	const auto unplayed = summarise_log(started() + line("info", "==== START KillA, prefix \"NPC\" ===="));
	EXPECT_FALSE(compare_with_clip(unplayed.clips[0], now.clips[0].activations.front().first));
}

// The changes kept stay within the comparison's budget; those beyond it are counted, never lost.
TEST(RunComparison, ChangesBeyondItsBudgetAreCounted)
{
	const auto before = summarise_log(started() + played("KillA", false) + played("KillB", false));
	const auto now = summarise_log(started() + played("KillA", true) + played("KillB", true));
	const auto kept = compare_runs(before, now);
	ASSERT_EQ(kept.clips.size(), 2U);
	EXPECT_EQ(kept.clips[1].triggers.size(), 1U);
	EXPECT_EQ(kept.clips[1].not_itemized, 0U);

	// A budget of 1 is too small for even one change, so both clips lose their lists and keep a
	// count of 1 each.
	const auto counted_only = compare_runs(before, now, 1);
	ASSERT_EQ(counted_only.clips.size(), 2U);
	for (const auto& clip : counted_only.clips) {
		EXPECT_TRUE(clip.triggers.empty()) << clip.name;
		EXPECT_EQ(clip.not_itemized, 1U) << clip.name;
		// Guards against taking an empty trigger list for an unchanged clip: the count alone must
		// make it changed.
		EXPECT_FALSE(clip.as_before()) << clip.name;
	}
	EXPECT_EQ(counted_only.clips_changed(), 2U);
	EXPECT_NE(format_comparison_text(counted_only, before, now).find("1 change not itemized"), std::string::npos);
}

// A summary that reached its budget may lack clips its run played: the comparison says so, calls
// none of them played in one run only, and never says "as before".
TEST(RunComparison, AFullSummaryIsSaidToBeOne)
{
	std::string text = started();
	// 40 clips with one activation each, to have more than the limited summary below can hold.
	for (int i = 0; i < 40; ++i) {
		text += played(fmt::format("Kill_{:02}", i), true);
	}
	const auto whole = summarise_log(text);
	const auto full = summarise_log(text, 16 << 10);
	// These two checks make sure that the limit of 16 << 10, which is 16384, really cut clips off;
	// without that the rest of the test would prove nothing.
	ASSERT_GT(full.not_itemized, 0U);
	ASSERT_LT(full.clips.size(), whole.clips.size());
	const auto changes = compare_runs(full, whole);
	EXPECT_TRUE(changes.before_incomplete);
	EXPECT_FALSE(changes.now_incomplete);
	EXPECT_FALSE(changes.as_before());
	const auto words = format_comparison_text(changes, full, whole);
	// The clips missing from the full summary may have been played all the same, so the heading
	// speaks of the summary and not of the run. The next check makes sure that the usual heading
	// is absent.
	EXPECT_NE(words.find("Clips in the new run's summary only (the other run's summary is full"), std::string::npos)
	    << words;
	EXPECT_EQ(words.find("Clips played in the new run only"), std::string::npos) << words;
	EXPECT_NE(words.find("The old run's log holds more than a summary keeps"), std::string::npos) << words;
	// Even compared with itself a full summary is not "as before", since what it left out is
	// unknown on both sides.
	EXPECT_FALSE(compare_runs(full, full).as_before());
}
