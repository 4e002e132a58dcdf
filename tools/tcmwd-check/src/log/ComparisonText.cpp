/*
 * Puts a comparison of two runs into words for a console. format_comparison_text appends the parts
 * to one string in reading order, from the runs' times down to a closing line that sums up, and
 * makes the whole text visible in one step at the end. Parts without a change add nothing, so a
 * comparison without changes comes down to its heading and the closing line, plus a note where a
 * run's summary is incomplete. The words for a single trigger come from trigger_change_text, which
 * clip_part and trigger_changes_text share, so a followed activation and the full comparison say a
 * change alike.
 */
#include "log/ComparisonText.h"

#include <fmt/format.h>

#include "base/Utf8.h"
#include "base/Words.h"
#include "log/LineKinds.h"
#include "log/LogText.h"

namespace tcmwd::check
{
	namespace
	{
		// The words of the text report; they differ from the JSON's key only where the key is not plain words.
		[[nodiscard]] std::string_view kind_words(TriggerChangeKind a_kind) noexcept
		{
			return a_kind == TriggerChangeKind::other_cause ? "fails for another cause" : trigger_change_key(a_kind);
		}

		// What happened to the trigger in one run.
		[[nodiscard]] std::string fate_text(const TriggerFate& a_fate, const TriggerChange& a_change, bool a_remedy)
		{
			if (a_fate.failed) {
				// With a cause the log's message comes first and its meaning after it; without one
				// there is no message to quote.
				std::string out = a_fate.cause ? fmt::format("{}: {}", a_fate.message, a_fate.meaning) : a_fate.meaning;
				if (a_remedy && a_fate.cause) {
					const auto remedy = explained(*a_fate.cause, a_fate.message, line_kind(*a_fate.cause).remedy);
					if (!remedy.empty()) {
						out += ". To fix: " + remedy;
					}
				}
				return out;
			}
			// This comes before the checks on the event: a trigger made from an annotation has no
			// earlier event that it could have been rewritten from.
			if (a_change.binding) {
				return fmt::format("made from an annotation, fires {}", a_fate.final_event);
			}
			if (a_fate.final_event.empty()) {
				return "no final trigger at its place";
			}
			// Comparing with the trigger's own event tells the two cases apart: NPCJump that ends
			// as Jump is "rewritten to Jump", while Jump that ends as Jump "fires Jump".
			return a_fate.final_event == a_change.trigger.event ? fmt::format("fires {}", a_fate.final_event)
			                                                    : fmt::format("rewritten to {}", a_fate.final_event);
		}

		[[nodiscard]] std::string named_trigger(const TriggerChange& a_change)
		{
			return (a_change.binding ? "binding trigger " : "") + trigger_text(a_change.trigger);
		}

		// a_none fills in for a side without a value: with "not named", a version only the new run
		// has reads "not named before, ... now".
		[[nodiscard]] std::string difference_text(const Difference& a_difference, std::string_view a_none)
		{
			return fmt::format("{} before, {} now", a_difference.before.value_or(std::string{a_none}),
			                   a_difference.now.value_or(std::string{a_none}));
		}

		[[nodiscard]] std::string clip_text(std::string_view a_name, std::string_view a_prefix)
		{
			return fmt::format("{}, prefix \"{}\"", a_name, a_prefix);
		}

		[[nodiscard]] std::string group_text(const GroupChange& a_group)
		{
			return fmt::format("{} [{}] {}: {}", counted(a_group.count, "line", "lines"), a_group.level,
			                   a_group.example, a_group.meaning);
		}

		void installation_part(const InstallationChanges& a_changes, const RunSummary& a_now, std::string& a_out)
		{
			if (a_changes.as_before()) {
				return;
			}
			// No verdict here means that it is the same in both runs and only the lines under it
			// differ, so the new run's verdict speaks for both.
			a_out +=
			    a_changes.verdict
			        ? fmt::format("Installation: {}\n", difference_text(*a_changes.verdict, "no installation lines"))
			        : fmt::format("Installation: {} in both runs, with other lines\n", installation_verdict(a_now));
			const auto lines = [&](const std::vector<std::string>& a_lines, std::string_view a_what) {
				for (const auto& line : a_lines) {
					a_out += fmt::format("  {}: {}\n", a_what, line);
				}
			};
			// The listed problems are patches that failed to be written, hence the turned wording:
			// a new problem is a patch not written now, a problem gone is one written now.
			lines(a_changes.problems_new, "not written now");
			lines(a_changes.problems_gone, "written now");
			lines(a_changes.notes_new, "new note");
			lines(a_changes.notes_gone, "note gone");
		}

		void clip_part(const ClipComparison& a_clip, std::string& a_out)
		{
			a_out += fmt::format("\nClip {}:\n", clip_text(a_clip.name, a_clip.prefix));
			for (const auto& change : a_clip.triggers) {
				a_out += fmt::format("  {}\n", trigger_change_text(change));
			}
			// One lambda serves both lists, so new failures and those gone keep the same layout
			// and differ only in the leading word.
			const auto failures = [&](const std::vector<FailureChange>& a_failures, std::string_view a_what) {
				for (const auto& failure : a_failures) {
					a_out += fmt::format("  {}: [{}] {} ({}): {}\n", a_what, failure.level, failure.message,
					                     counted(failure.count, "time", "times"),
					                     explained(failure.kind, failure.message, line_kind(failure.kind).meaning));
				}
			};
			failures(a_clip.failures_new, "new failure");
			failures(a_clip.failures_gone, "failure gone");
			if (a_clip.not_itemized > 0) {
				// The budget is in bytes; shifting right by 20 divides by 1048576 and rounds down,
				// so 4194304 would be shown as 4.
				a_out += fmt::format("  {} not itemized: the comparison keeps what fits in {} MiB\n",
				                     counted(a_clip.not_itemized, "change", "changes"), comparison_budget >> 20);
			}
		}

		// a_other_incomplete: the other run's summary may lack a clip it played.
		void clips_of_one_run(const std::vector<ClipName>& a_clips, std::string_view a_run, bool a_other_incomplete,
		                      std::string& a_out)
		{
			if (a_clips.empty()) {
				return;
			}
			// If the other summary is incomplete, a clip missing from it proves nothing, so the
			// heading claims only what the summaries show and not that the clip went unplayed.
			a_out += a_other_incomplete
			             ? fmt::format("\nClips in the {} run's summary only (the other run's summary is full, so "
			                           "they may have played there too):\n",
			                           a_run)
			             : fmt::format("\nClips played in the {} run only:\n", a_run);
			for (const auto& clip : a_clips) {
				a_out += fmt::format("  {}: prepared {}, activated {}\n", clip_text(clip.name, clip.prefix),
				                     counted(clip.prepared, "time", "times"), counted(clip.activated, "time", "times"));
			}
		}

		void groups(const std::vector<GroupChange>& a_groups, std::string_view a_title, std::string& a_out)
		{
			if (a_groups.empty()) {
				return;
			}
			a_out += fmt::format("\n{}:\n", a_title);
			for (const auto& group : a_groups) {
				a_out += fmt::format("  {}\n", group_text(group));
			}
		}
	} // namespace

	// The kind decides which fates are read, and they are read without a check: mended, broken and
	// other_cause need both before and now, added needs now, gone needs before. A TriggerChange
	// built without the fate its kind calls for is undefined behaviour here.
	std::string trigger_change_text(const TriggerChange& a_change)
	{
		const auto head = fmt::format("{}: {}", kind_words(a_change.kind), named_trigger(a_change));
		switch (a_change.kind) {
		case TriggerChangeKind::mended:
			return fmt::format("{}: failed before ({}); now {}", head, fate_text(*a_change.before, a_change, false),
			                   fate_text(*a_change.now, a_change, false));
		case TriggerChangeKind::broken:
			return fmt::format("{}: {} before; now fails: {}", head, fate_text(*a_change.before, a_change, false),
			                   fate_text(*a_change.now, a_change, true));
		case TriggerChangeKind::other_cause:
			return fmt::format("{}: before: {}; now: {}", head, fate_text(*a_change.before, a_change, false),
			                   fate_text(*a_change.now, a_change, true));
		case TriggerChangeKind::added:
			return fmt::format("{} ({})", head, fate_text(*a_change.now, a_change, true));
		// Leaves the switch for the return below it, which also gives the function a result after
		// a switch without a default.
		case TriggerChangeKind::gone:
			break;
		}
		return fmt::format("{} (before: {})", head, fate_text(*a_change.before, a_change, false));
	}

	std::string trigger_changes_text(std::span<const TriggerChange> a_changes)
	{
		if (a_changes.empty()) {
			return "as before";
		}
		std::string out = counted(a_changes.size(), "trigger changed", "triggers changed");
		for (std::size_t i = 0; i < a_changes.size(); ++i) {
			// The first change follows the count with a colon, the later ones a semicolon: changes
			// X and Y come out as the count, then ": X; Y".
			out += (i == 0 ? ": " : "; ") + trigger_change_text(a_changes[i]);
		}
		return out;
	}

	std::string format_comparison_text(const RunComparison& a_comparison, const LogSummary& a_before,
	                                   const LogSummary& a_now)
	{
		// A run whose start is not known is shown as "?", so the line keeps its two sides.
		std::string out =
		    fmt::format("Runs: {} before, {} now\n", a_before.run.started.empty() ? "?" : a_before.run.started,
		                a_now.run.started.empty() ? "?" : a_now.run.started);
		if (a_comparison.plugin_version) {
			out +=
			    fmt::format("Plugin version: {}\n", difference_text(*a_comparison.plugin_version, "no version line"));
		}
		if (a_comparison.game_version) {
			out += fmt::format("Game version: {}\n", difference_text(*a_comparison.game_version, "not named"));
		}
		installation_part(a_comparison.installation, a_now.run, out);
		if (a_comparison.fatal) {
			const auto& fatal = *a_comparison.fatal;
			out += fmt::format("Fatal report: {}\n",
			                   fatal.now ? fmt::format("the run ended with one now: {}", *fatal.now)
			                             : fmt::format("none now (before: {})", fatal.before.value_or("")));
		}
		std::size_t unchanged = 0;
		for (const auto& clip : a_comparison.clips) {
			if (clip.as_before()) {
				++unchanged;
			} else {
				clip_part(clip, out);
			}
		}
		// Without any change the closing line already gives the number of clips, so this one would
		// say it twice.
		if (unchanged > 0 && !a_comparison.as_before()) {
			out += fmt::format("\n{} as before\n",
			                   counted(unchanged, "clip played in both runs is", "clips played in both runs are"));
		}
		// The flags are crossed on purpose: whether a clip was really played in the old run only
		// depends on how complete the new run's summary is, and the other way round.
		clips_of_one_run(a_comparison.only_before, "old", a_comparison.now_incomplete, out);
		clips_of_one_run(a_comparison.only_now, "new", a_comparison.before_incomplete, out);
		for (const auto& [incomplete, run] :
		     {std::pair{a_comparison.before_incomplete, "old"}, std::pair{a_comparison.now_incomplete, "new"}}) {
			if (incomplete) {
				out += fmt::format("\nThe {} run's log holds more than a summary keeps: what it left out is not "
				                   "compared.\n",
				                   run);
			}
		}
		groups(a_comparison.problems_new, "Problems new in this run", out);
		groups(a_comparison.problems_gone, "Problems gone since the old run", out);
		if (a_comparison.as_before()) {
			out += fmt::format("\nAs before: nothing changed since the old run ({} in both).\n",
			                   counted(a_comparison.clips.size(), "clip", "clips"));
		} else {
			// The first number counts the changed clips among those in both runs, the second all
			// of those.
			out += fmt::format("\nWhat changed: {} of {} played in both runs",
			                   counted(a_comparison.clips_changed(), "clip", "clips"), a_comparison.clips.size());
			// Both one-sided lists are added up: two clips only in the old run and one only in the
			// new make three.
			out += fmt::format(", {} in one run only, {} new and {} gone.\n",
			                   counted(a_comparison.only_before.size() + a_comparison.only_now.size(), "clip", "clips"),
			                   counted(a_comparison.problems_new.size(), "problem group", "problem groups"),
			                   a_comparison.problems_gone.size());
		}
		// Names, messages and versions are put in above as the log has them, and this single pass
		// covers them all. Text joined on after it would go out raw.
		return visible_text(out);
	}
} // namespace tcmwd::check
