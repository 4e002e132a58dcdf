#pragma once

// What changed from one run of the game to the next, read from the two summaries: per clip (by its
// name and prefix) the triggers whose fate changed, the clips played in one run only, the problem
// groups new and gone, the installation's differences and the versions when they differ. A trigger
// of one run is the same as one of the other when both are of the clip's array (or both of the
// binding), fire the same event before activation and lie within a millisecond of each other;
// repeats of one event and time pair up in their order.
//
// Each clip is judged by its usual activation (the final triggers most of its activations showed);
// a clip activated to its END in only one run, or in none, is judged by its failure lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	// Triggers lie this close in time, or further apart: within it they are the same.
	inline constexpr double same_trigger_seconds = 1e-3;

	enum class TriggerChangeKind : std::uint8_t
	{
		mended,      // failed before, rewritten (or fine) now
		broken,      // rewritten (or fine) before, fails now
		other_cause, // fails in both, for another cause
		added,       // in the new run only
		gone,        // in the old run only
	};

	// "mended", "broken", "other_cause", "added", "gone": the change's name for tools and the page.
	[[nodiscard]] std::string_view trigger_change_key(TriggerChangeKind a_kind) noexcept;

	// What happened to one trigger in one run.
	struct TriggerFate
	{
		bool failed{false};
		std::string final_event;       // as the run's activation ended with it; empty for none
		std::optional<LineKind> cause; // the kind of the line that says why it failed
		std::string message;           // that line, without its blanks in front
		std::string meaning;           // of the failure, filled in

		friend bool operator==(const TriggerFate&, const TriggerFate&) = default;
	};

	struct TriggerChange
	{
		TriggerChangeKind kind{TriggerChangeKind::added};
		bool binding{false}; // a trigger of the binding, made from an annotation
		Trigger trigger;     // as the new run has it (the old one's when gone), before activation
		std::optional<TriggerFate> before;
		std::optional<TriggerFate> now;
	};

	// The failure lines of a clip one run had and the other did not.
	struct FailureChange
	{
		LineKind kind{LineKind::fatal};
		std::string level;
		std::string message;
		std::uint64_t count{0}; // in the run that has it
	};

	struct ClipComparison
	{
		std::string name;
		std::string prefix;
		// Whether both runs activated it to its END, so that its triggers could be set side by side.
		bool triggers_compared{false};
		std::vector<TriggerChange> triggers; // in the new run's time order; the gone ones after them
		// Only where the triggers could not be compared.
		std::vector<FailureChange> failures_new;
		std::vector<FailureChange> failures_gone;
		// Changes found but not kept: the comparison had kept what its budget holds.
		std::uint64_t not_itemized{0};

		[[nodiscard]] bool as_before() const noexcept
		{
			return triggers.empty() && failures_new.empty() && failures_gone.empty() && not_itemized == 0;
		}
	};

	struct ClipName
	{
		std::string name;
		std::string prefix;
		std::uint64_t activated{0};
		std::uint64_t prepared{0};
	};

	struct GroupChange
	{
		LineKind kind{LineKind::fatal};
		std::string level;
		std::uint64_t count{0}; // in the run that has it
		std::string example;    // one of its lines
		std::string meaning;    // filled with the names its lines held
	};

	// A text of one run and of the other, kept only where they differ.
	struct Difference
	{
		std::optional<std::string> before;
		std::optional<std::string> now;
	};

	struct InstallationChanges
	{
		std::optional<Difference> verdict; // "every patch written", "not complete", ...
		std::vector<std::string> problems_new;
		std::vector<std::string> problems_gone;
		std::vector<std::string> notes_new;
		std::vector<std::string> notes_gone;

		[[nodiscard]] bool as_before() const noexcept
		{
			return !verdict && problems_new.empty() && problems_gone.empty() && notes_new.empty() && notes_gone.empty();
		}
	};

	struct RunComparison
	{
		std::optional<Difference> plugin_version;
		std::optional<Difference> game_version; // as far as the logs name it
		std::optional<Difference> fatal;        // the fatal report each run ended with
		InstallationChanges installation;
		std::vector<ClipComparison> clips; // every clip both runs played, in the new run's order
		std::vector<ClipName> only_before; // played in the old run only
		std::vector<ClipName> only_now;    // in the new run only
		std::vector<GroupChange> problems_new;
		std::vector<GroupChange> problems_gone;
		// A log held more than its summary keeps: a clip it left out may have played in that run too,
		// so that nothing can be said to be as before.
		bool before_incomplete{false};
		bool now_incomplete{false};

		[[nodiscard]] std::size_t clips_changed() const noexcept;
		[[nodiscard]] bool as_before() const noexcept;
	};

	// About how many bytes the changes of a comparison keep, beside the two summaries: past it a
	// clip's changes are counted, not kept.
	inline constexpr std::size_t comparison_budget = std::size_t{8} << 20;

	[[nodiscard]] RunComparison compare_runs(const LogSummary& a_before, const LogSummary& a_now,
	                                         std::size_t a_budget = comparison_budget);

	// The triggers of one activation of the new run against one of the old.
	[[nodiscard]] std::vector<TriggerChange> compare_activations(const Activation& a_before,
	                                                             std::string_view a_before_prefix,
	                                                             const Activation& a_now, std::string_view a_prefix);

	// One activation of the new run against the clip of the same name and prefix in the old run (its
	// usual activation); nothing when the old run never activated that clip to its END.
	[[nodiscard]] std::optional<std::vector<TriggerChange>> compare_with_clip(const ClipSummary& a_before,
	                                                                          const Activation& a_now);

	// The key that tells a clip from the others in a run: its name and its prefix.
	[[nodiscard]] std::string clip_key(std::string_view a_name, std::string_view a_prefix);

	// The clip of that name and prefix in a run, if it played there.
	[[nodiscard]] const ClipSummary* find_clip(const LogSummary& a_summary, std::string_view a_name,
	                                           std::string_view a_prefix) noexcept;

	// The game's version the log names ("1-5-38-0" of "Unsupported runtime version 1-5-38-0").
	[[nodiscard]] std::optional<std::string> logged_game_version(const RunSummary& a_run);

	// The installation's outcome in a few words, as the summary gives it.
	[[nodiscard]] std::string installation_verdict(const RunSummary& a_run);
} // namespace tcmwd::check
