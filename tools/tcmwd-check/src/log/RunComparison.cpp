/*
 * Matches the clips, triggers, failures and problem groups of two run summaries and collects what
 * differs. compare_runs looks up each clip of the new run in the old one by name and prefix and
 * hands the pair to compare_clip. That sets the triggers of both first activations side by side
 * through compare_activations, or compares failure messages when either clip has no activation.
 * Triggers are flattened to entries; an old entry is marked once a new one has paired with it, and
 * those still unmarked after the last new entry are reported as gone.
 */
#include "log/RunComparison.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "REL/ModuleMessages.h"
#include "log/ActivationTriggers.h"

namespace tcmwd::check
{
	namespace
	{
		// Within the millisecond, with room for the rounding of two decimal texts.
		constexpr double tolerance = same_trigger_seconds + 1e-9;

		// One trigger of an activation as a comparison sees it.
		struct Entry
		{
			bool binding{false};
			// Not owned, and never null in what entries_of returns: match and less follow it
			// unchecked.
			const Trigger* trigger{nullptr};
			double seconds{0};
			TriggerFate fate;
			// Set on the old run's entries alone, by compare_activations once match has returned
			// one.
			bool matched{false};
		};

		[[nodiscard]] std::vector<Entry> entries_of(const Activation& a_activation, std::string_view a_prefix)
		{
			std::vector<Entry> out;
			for (const auto& row : activation_triggers(a_activation, a_prefix)) {
				Entry entry;
				entry.binding = row.is_binding();
				// A binding's row is matched by the binding's trigger, another by its trigger
				// before activation. A row with neither stands on its final trigger, so its event
				// and time are then the final ones.
				entry.trigger = entry.binding ? row.binding : row.before ? row.before : row.final;
				if (entry.trigger == nullptr) {
					continue; // an annotation the report skipped: no event, no time
				}
				entry.seconds = trigger_seconds(entry.trigger->time);
				entry.fate.failed = row.is_failure();
				entry.fate.final_event = entry.binding ? row.binding->event : row.final ? row.final->event : "";
				// Without a cause the kind and message stay empty, and same_cause has to tell two
				// failures apart by their meaning.
				if (row.cause) {
					entry.fate.cause = row.cause->kind;
					entry.fate.message = row.cause->message;
				}
				entry.fate.meaning = row.meaning;
				out.push_back(std::move(entry));
			}
			return out;
		}

		[[nodiscard]] bool same_cause(const TriggerFate& a_one, const TriggerFate& a_other) noexcept
		{
			if (a_one.cause != a_other.cause || a_one.message != a_other.message) {
				return false;
			}
			// With a cause on both sides, equal kind and message settle it and a differing meaning
			// is ignored. The meaning decides only when neither side has a cause.
			return a_one.cause || a_one.meaning == a_other.meaning;
		}

		// The old run's entries ordered by kind, event and time, so that each new one finds its match
		// by a search.
		class OldEntries
		{
		public:
			// Sorts indices and leaves the entries where they are, so that compare_activations can
			// still list the gone ones in their original order. The vector is held by reference
			// and must not be resized while this object is in use.
			explicit OldEntries(std::vector<Entry>& a_entries) : _entries(a_entries), _order(a_entries.size())
			{
				std::iota(_order.begin(), _order.end(), std::size_t{0});
				// Stable, so that entries of the same kind, event and time keep their order and
				// repeats pair first with first.
				std::stable_sort(_order.begin(), _order.end(),
				                 [&](std::size_t a, std::size_t b) { return less(_entries[a], _entries[b]); });
			}

			// The first unmatched entry of a_entry's kind and event within the tolerance of its time.
			[[nodiscard]] Entry* match(const Entry& a_entry)
			{
				// The search starts at the lowest time that still counts as the same. For an entry
				// at 0.5 s that is 0.498999999: an old one at 0.501 is accepted, one at 0.502 is
				// not.
				Entry earliest = a_entry;
				earliest.seconds = a_entry.seconds - tolerance;
				auto at = std::lower_bound(
				    _order.begin(), _order.end(), earliest,
				    [&](std::size_t a_index, const Entry& a_wanted) { return less(_entries[a_index], a_wanted); });
				for (; at != _order.end(); ++at) {
					auto& candidate = _entries[*at];
					// The order is kind, event, time, so the first entry that differs in kind or
					// event, or lies too late, shows that none after it can match.
					if (candidate.binding != a_entry.binding || candidate.trigger->event != a_entry.trigger->event ||
					    candidate.seconds > a_entry.seconds + tolerance) {
						return nullptr;
					}
					// An entry already taken is stepped over, so two new triggers at 0.5 need two
					// old ones. The earliest free entry wins, not the nearest: with old ones at
					// 0.4995 and 0.5, a new one at 0.5 takes 0.4995.
					if (!candidate.matched) {
						return &candidate;
					}
				}
				return nullptr;
			}

		private:
			// Both the sort and the search use this order, and match relies on kind and event
			// coming before time to stop early.
			[[nodiscard]] static bool less(const Entry& a, const Entry& b) noexcept
			{
				if (a.binding != b.binding) {
					return a.binding < b.binding;
				}
				if (const auto order = a.trigger->event.compare(b.trigger->event); order != 0) {
					return order < 0;
				}
				return a.seconds < b.seconds;
			}

			std::vector<Entry>& _entries;
			std::vector<std::size_t> _order;
		};

		[[nodiscard]] std::optional<Difference> difference(const std::optional<std::string>& a_before,
		                                                   const std::optional<std::string>& a_now)
		{
			// Two absent texts are equal; an absent one against a present one, even an empty one,
			// is a difference with that side left unset.
			if (a_before == a_now) {
				return std::nullopt;
			}
			return Difference{a_before, a_now};
		}

		// The texts of a_one that a_other lacks, in a_one's order.
		[[nodiscard]] std::vector<std::string> lacking(const std::vector<std::string>& a_one,
		                                               const std::vector<std::string>& a_other)
		{
			const std::unordered_set<std::string> other{a_other.begin(), a_other.end()};
			std::vector<std::string> out;
			for (const auto& text : a_one) {
				// Presence counts, not number: a text found twice in one run and once in the other
				// is no change.
				if (!other.contains(text)) {
					out.push_back(text);
				}
			}
			return out;
		}

		// Failures are told apart by message alone, so a changed count, kind or level is not
		// reported. It looks one way; compare_clip calls it twice with the runs swapped.
		[[nodiscard]] std::vector<FailureChange> failures_lacking(const ClipSummary& a_one, const ClipSummary& a_other)
		{
			std::unordered_set<std::string> other;
			for (const auto& failure : a_other.failures) {
				other.insert(failure.message);
			}
			std::vector<FailureChange> out;
			for (const auto& failure : a_one.failures) {
				if (!other.contains(failure.message)) {
					out.push_back({failure.kind, failure.level, failure.message, failure.count});
				}
			}
			return out;
		}

		[[nodiscard]] std::vector<GroupChange> groups_lacking(const LogSummary& a_one, const LogSummary& a_other)
		{
			std::vector<GroupChange> out;
			for (const auto& group : a_one.problems) {
				// Groups match by kind alone: one that grew from 3 lines to 300 is neither new nor
				// gone.
				const bool there = std::any_of(a_other.problems.begin(), a_other.problems.end(),
				                               [&](const ProblemGroup& a_group) { return a_group.kind == group.kind; });
				if (!there) {
					out.push_back({group.kind, group.level, group.count,
					               group.examples.empty() ? std::string{} : group.examples.front(),
					               problem_meaning(group)});
				}
			}
			return out;
		}

		[[nodiscard]] ClipName clip_name(const ClipSummary& a_clip)
		{
			return {a_clip.name, a_clip.prefix, a_clip.activated, a_clip.prepared};
		}

		// Rough cost of a kept change or failure beside its texts.
		constexpr std::size_t change_cost = 256;

		[[nodiscard]] std::size_t fate_cost(const std::optional<TriggerFate>& a_fate) noexcept
		{
			return a_fate ? a_fate->final_event.size() + a_fate->message.size() + a_fate->meaning.size() : 0;
		}

		// An estimate to hold against the budget. An added trigger with time "0.5", event
		// "Attack", no payload and an empty fate costs 256 + 3 + 6 = 265. A clip without changes
		// costs 0 and so always fits.
		[[nodiscard]] std::size_t cost_of(const ClipComparison& a_clip) noexcept
		{
			std::size_t cost = 0;
			for (const auto& change : a_clip.triggers) {
				const auto& trigger = change.trigger;
				cost += change_cost + trigger.time.size() + trigger.event.size() +
				        (trigger.payload ? trigger.payload->size() : 0) + fate_cost(change.before) +
				        fate_cost(change.now);
			}
			for (const auto* list : {&a_clip.failures_new, &a_clip.failures_gone}) {
				for (const auto& failure : *list) {
					cost += change_cost + failure.message.size();
				}
			}
			return cost;
		}

		[[nodiscard]] ClipComparison compare_clip(const ClipSummary& a_before, const ClipSummary& a_now)
		{
			ClipComparison out;
			out.name = a_now.name;
			out.prefix = a_now.prefix;
			// Both sides need an activation; the early return then leaves the failure lists empty,
			// even if the failure lines differ.
			if (!a_before.activations.empty() && !a_now.activations.empty()) {
				out.triggers_compared = true;
				out.triggers = compare_activations(a_before.activations.front().first, a_before.prefix,
				                                   a_now.activations.front().first, a_now.prefix);
				return out;
			}
			out.failures_new = failures_lacking(a_now, a_before);
			out.failures_gone = failures_lacking(a_before, a_now);
			return out;
		}

		[[nodiscard]] InstallationChanges compare_installations(const RunSummary& a_before, const RunSummary& a_now)
		{
			InstallationChanges out;
			out.verdict = difference(installation_verdict(a_before), installation_verdict(a_now));
			out.problems_new = lacking(a_now.patch_problems, a_before.patch_problems);
			out.problems_gone = lacking(a_before.patch_problems, a_now.patch_problems);
			out.notes_new = lacking(a_now.patch_notes, a_before.patch_notes);
			out.notes_gone = lacking(a_before.patch_notes, a_now.patch_notes);
			return out;
		}
	} // namespace

	std::string clip_key(std::string_view a_name, std::string_view a_prefix)
	{
		std::string key{a_name};
		// The zero byte keeps the two parts apart: without it "ab" with prefix "c" and "a" with
		// prefix "bc" would share a key.
		key += '\0';
		key += a_prefix;
		return key;
	}

	std::string_view trigger_change_key(TriggerChangeKind a_kind) noexcept
	{
		switch (a_kind) {
		case TriggerChangeKind::mended:
			return "mended";
		case TriggerChangeKind::broken:
			return "broken";
		case TriggerChangeKind::other_cause:
			return "other_cause";
		case TriggerChangeKind::added:
			return "added";
		case TriggerChangeKind::gone:
			break;
		}
		return "gone";
	}

	// A clip whose changes were dropped for the budget still counts, since its as_before also
	// looks at not_itemized.
	std::size_t RunComparison::clips_changed() const noexcept
	{
		return static_cast<std::size_t>(std::count_if(
		    clips.begin(), clips.end(), [](const ClipComparison& a_clip) { return !a_clip.as_before(); }));
	}

	bool RunComparison::as_before() const noexcept
	{
		return !before_incomplete && !now_incomplete && !plugin_version && !game_version && !fatal &&
		       installation.as_before() && clips_changed() == 0 && only_before.empty() && only_now.empty() &&
		       problems_new.empty() && problems_gone.empty();
	}

	std::vector<TriggerChange> compare_activations(const Activation& a_before, std::string_view a_before_prefix,
	                                               const Activation& a_now, std::string_view a_prefix)
	{
		// Not const, unlike the new entries: matching marks these, and the last loop reads the
		// marks.
		auto old_entries = entries_of(a_before, a_before_prefix);
		const auto new_entries = entries_of(a_now, a_prefix);
		OldEntries old{old_entries};
		std::vector<TriggerChange> out;
		for (const auto& entry : new_entries) {
			auto* match = old.match(entry);
			if (match == nullptr) {
				out.push_back({TriggerChangeKind::added, entry.binding, *entry.trigger, std::nullopt, entry.fate});
				continue;
			}
			match->matched = true;
			std::optional<TriggerChangeKind> kind;
			// A trigger that failed in neither run gives no change, even when its final event
			// differs.
			if (match->fate.failed && !entry.fate.failed) {
				kind = TriggerChangeKind::mended;
			} else if (!match->fate.failed && entry.fate.failed) {
				kind = TriggerChangeKind::broken;
			} else if (match->fate.failed && !same_cause(match->fate, entry.fate)) {
				kind = TriggerChangeKind::other_cause;
			}
			if (kind) {
				out.push_back({*kind, entry.binding, *entry.trigger, match->fate, entry.fate});
			}
		}
		// Runs after all new entries have had their turn, since any of them may still claim an old
		// one.
		for (const auto& entry : old_entries) {
			if (!entry.matched) {
				out.push_back({TriggerChangeKind::gone, entry.binding, *entry.trigger, entry.fate, std::nullopt});
			}
		}
		return out;
	}

	std::optional<std::vector<TriggerChange>> compare_with_clip(const ClipSummary& a_before, const Activation& a_now)
	{
		if (a_before.activations.empty()) {
			return std::nullopt;
		}
		// The old clip's prefix serves both sides, so the caller must pass an activation of a clip
		// with that same prefix.
		return compare_activations(a_before.activations.front().first, a_before.prefix, a_now, a_before.prefix);
	}

	const ClipSummary* find_clip(const LogSummary& a_summary, std::string_view a_name,
	                             std::string_view a_prefix) noexcept
	{
		const auto found = std::find_if(a_summary.clips.begin(), a_summary.clips.end(), [&](const ClipSummary& a_clip) {
			return a_clip.name == a_name && a_clip.prefix == a_prefix;
		});
		// The pointer leads into a_summary's clips and holds only as long as they are neither
		// moved nor destroyed.
		return found == a_summary.clips.end() ? nullptr : &*found;
	}

	std::optional<std::string> logged_game_version(const RunSummary& a_run)
	{
		// The message's words before the version, as the plugin writes them.
		const auto sample = REL::messages::unsupported_runtime(REL::Version{1, 2, 3, 4});
		// Cutting the sample at its known version leaves the words in front, so the check follows
		// the wording of unsupported_runtime. The view points into sample, which must stay alive
		// beside it.
		const auto words = std::string_view{sample}.substr(0, sample.rfind("1-2-3-4"));
		if (!a_run.fatal || !std::string_view{*a_run.fatal}.starts_with(words)) {
			return std::nullopt;
		}
		const auto rest = std::string_view{*a_run.fatal}.substr(words.size());
		// Takes the rest of the first line: "1-5-38-0" followed by a line break and more text
		// gives "1-5-38-0". Without a line break it takes all that is left.
		return std::string{rest.substr(0, rest.find('\n'))};
	}

	std::string installation_verdict(const RunSummary& a_run)
	{
		if (a_run.installation_complete()) {
			return "every patch written";
		}
		// Asked before hooking, so a run with recorded problems is "not complete" whether or not
		// it had begun hooking.
		if (!a_run.patch_problems.empty()) {
			return "not complete";
		}
		return a_run.hooking ? "begun but never finished" : "no installation lines";
	}

	RunComparison compare_runs(const LogSummary& a_before, const LogSummary& a_now, std::size_t a_budget)
	{
		std::size_t used = 0;
		RunComparison out;
		out.plugin_version = difference(a_before.run.plugin_version, a_now.run.plugin_version);
		out.game_version = difference(logged_game_version(a_before.run), logged_game_version(a_now.run));
		out.fatal = difference(a_before.run.fatal, a_now.run.fatal);
		out.installation = compare_installations(a_before.run, a_now.run);
		std::unordered_map<std::string, std::size_t> before_clips;
		for (std::size_t i = 0; i < a_before.clips.size(); ++i) {
			// emplace keeps the first index for a repeated key, the same clip find_clip would
			// return.
			before_clips.emplace(clip_key(a_before.clips[i].name, a_before.clips[i].prefix), i);
		}
		std::vector<bool> seen(a_before.clips.size(), false);
		for (const auto& clip : a_now.clips) {
			const auto found = before_clips.find(clip_key(clip.name, clip.prefix));
			if (found == before_clips.end()) {
				out.only_now.push_back(clip_name(clip));
				continue;
			}
			seen[found->second] = true;
			auto compared = compare_clip(a_before.clips[found->second], clip);
			// A clip's changes are kept whole or not at all, and a later, smaller clip may still
			// fit. With a budget of 1000 and costs 600, 500 and 300, the first and third are kept.
			if (const auto cost = cost_of(compared); used + cost <= a_budget) {
				used += cost;
			} else {
				// Counted before the lists are emptied; afterwards the sum would be 0 and the clip
				// would pass as unchanged.
				compared.not_itemized =
				    compared.triggers.size() + compared.failures_new.size() + compared.failures_gone.size();
				compared.triggers = {};
				compared.failures_new = {};
				compared.failures_gone = {};
			}
			out.clips.push_back(std::move(compared));
		}
		for (std::size_t i = 0; i < a_before.clips.size(); ++i) {
			if (!seen[i]) {
				out.only_before.push_back(clip_name(a_before.clips[i]));
			}
		}
		out.before_incomplete = a_before.not_itemized > 0;
		out.now_incomplete = a_now.not_itemized > 0;
		out.problems_new = groups_lacking(a_now, a_before);
		out.problems_gone = groups_lacking(a_before, a_now);
		return out;
	}
} // namespace tcmwd::check
