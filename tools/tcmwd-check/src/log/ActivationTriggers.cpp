/*
 * Works out what became of each trigger in one activation report. The activation's problem lines
 * are first read into a lookup, then the triggers before and after are paired by index and judged
 * against it, then the binding's triggers, and last the annotations that gave no trigger. The rows
 * are sorted by time at the end. They point into the Activation instead of copying from it, so it
 * must outlive them and stay unchanged.
 */
#include "log/ActivationTriggers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

#include <fmt/format.h>

#include "log/LineKinds.h"

namespace tcmwd::check
{
	namespace
	{
		// The number an unnamed event shows: "-1" of "<no event name for id -1>".
		[[nodiscard]] std::string_view unnamed_id(std::string_view a_event) noexcept
		{
			// Takes what lies between the last blank and the closing bracket: "<no event name for
			// id -1>" has 25 characters and its last blank at 21, so 2 characters from 22 on give
			// "-1". The callers test is_unnamed_event first, which ensures that both the blank and
			// the bracket are there.
			const auto blank = a_event.rfind(' ');
			return blank == std::string_view::npos ? std::string_view{}
			                                       : a_event.substr(blank + 1, a_event.size() - blank - 2);
		}

		// The activation's problem lines, each with the first part its pattern names (read once: every
		// trigger is looked up among them).
		class Causes
		{
		public:
			explicit Causes(const Activation& a_activation)
			{
				for (const auto& problem : a_activation.problems) {
					const auto& info = line_kind(problem.kind);
					// The pattern's leading blanks are put back before the message, so that
					// match_line sees the line with its indent. The min covers a pattern without
					// any other character, where the search gives npos.
					const auto blanks = std::min(info.pattern.find_first_not_of(' '), info.pattern.size());
					const auto line = std::string(blanks, ' ') + problem.message;
					const auto found = match_line(info.level, line);
					// A field counts only if the line matches as the kind it was filed under;
					// otherwise the name stays empty and the entry can be found by its kind alone.
					const bool named = found && found->kind == problem.kind && found->field_count > 0;
					_lines.push_back({&problem, named ? std::string{found->fields[0]} : std::string{}});
				}
			}

			// The line of the fix-up that left a trigger of event a_event as it was.
			[[nodiscard]] const ActivationProblem* of_trigger(std::string_view a_event, std::string_view a_prefix) const
			{
				using enum LineKind;
				if (is_unnamed_event(a_event)) {
					const auto id = unnamed_id(a_event);
					// An id of -1 is explained by any invalid_id line, as no number is compared
					// there; another id needs an id_out_of_bounds line that names the same number.
					return first([&](const Line& a_line) {
						return (id == "-1" && a_line.problem->kind == invalid_id) ||
						       (a_line.problem->kind == id_out_of_bounds && a_line.first == id);
					});
				}
				if (!a_event.starts_with(a_prefix) || a_event.size() <= a_prefix.size()) {
					return nullptr;
				}
				// The kinds name the event differently: no_match without the prefix, the other two
				// in full. With prefix "P_" and event "P_Jump", a no_match line is compared with
				// "Jump", a not_found line with "P_Jump".
				const auto rest = a_event.substr(a_prefix.size());
				return first([&](const Line& a_line) {
					const auto kind = a_line.problem->kind;
					return (kind == no_match && a_line.first == rest) ||
					       ((kind == not_found || kind == internal_out_of_bounds) && a_line.first == a_event);
				});
			}

			// A line that stopped the fix-up of the whole clip.
			[[nodiscard]] const ActivationProblem* stopped_fixup() const
			{
				using enum LineKind;
				return of_kinds({fixup_no_event_names, fixup_services, fixup_failed, fixup_missing_record});
			}

			[[nodiscard]] const ActivationProblem* of_kinds(std::initializer_list<LineKind> a_kinds) const
			{
				// The order of a_kinds has no effect: the earliest problem in the activation that
				// is of one of the kinds is taken.
				return first([&](const Line& a_line) {
					return std::find(a_kinds.begin(), a_kinds.end(), a_line.problem->kind) != a_kinds.end();
				});
			}

		private:
			struct Line
			{
				// Points into the activation's problems, and is handed out as a row's cause.
				const ActivationProblem* problem;
				std::string first;
			};

			[[nodiscard]] const ActivationProblem* first(auto a_wanted) const
			{
				const auto found = std::find_if(_lines.begin(), _lines.end(), a_wanted);
				return found == _lines.end() ? nullptr : found->problem;
			}

			std::vector<Line> _lines;
		};

		[[nodiscard]] std::string meaning_of(const ActivationProblem& a_problem)
		{
			return explained(a_problem.kind, a_problem.message, line_kind(a_problem.kind).meaning);
		}

		// Expects a row with at least one of before and final set. A cause found in the lines
		// outweighs all else; only without one do the event's own name and the comparison with the
		// earlier trigger decide.
		void judge_pair(const Causes& a_causes, std::string_view a_prefix, TriggerRow& a_row)
		{
			if (a_row.final == nullptr) {
				a_row.outcome = TriggerOutcome::only_before;
				return;
			}
			const auto& event = a_row.final->event;
			// An event that is just the prefix does not count as carrying it, since nothing would
			// be left as a name.
			const bool carries_prefix =
			    !a_prefix.empty() && event.size() > a_prefix.size() && std::string_view{event}.starts_with(a_prefix);
			const bool unnamed = is_unnamed_event(event);
			// With an empty prefix every name is looked up, and only a line tells a failure.
			if (unnamed || carries_prefix || a_prefix.empty()) {
				a_row.cause = a_causes.of_trigger(event, a_prefix);
			}
			// A line about the whole clip is blamed only on triggers that visibly still needed the
			// fix-up; a named event without the prefix keeps its own outcome.
			if (a_row.cause == nullptr && (unnamed || carries_prefix)) {
				a_row.cause = a_causes.stopped_fixup();
			}
			if (a_row.cause != nullptr) {
				a_row.outcome = TriggerOutcome::failed;
				a_row.meaning = meaning_of(*a_row.cause);
			} else if (unnamed) {
				a_row.outcome = TriggerOutcome::failed;
				a_row.meaning =
				    fmt::format("its event id {} has no name in the graph that plays the clip", unnamed_id(event));
			} else if (carries_prefix) {
				a_row.outcome = TriggerOutcome::not_rewritten;
				a_row.meaning = "it still carries the prefix, and the report holds no line about it: the fix-up did "
				                "not reach it during this activation";
			} else if (a_row.before == nullptr) {
				a_row.outcome = TriggerOutcome::only_final;
			} else {
				// Compares the event alone; a trigger whose time differs but whose event is the
				// same is unchanged.
				a_row.outcome = a_row.before->event != event ? TriggerOutcome::rewritten : TriggerOutcome::unchanged;
			}
		}

		void judge_binding(const Causes& a_causes, TriggerRow& a_row)
		{
			a_row.outcome = TriggerOutcome::from_binding;
			if (!is_unnamed_event(a_row.binding->event)) {
				return;
			}
			// An event without a name is a failure even when no line explains it; cause then stays
			// null and the meaning is made from the id.
			a_row.outcome = TriggerOutcome::failed;
			a_row.cause = a_causes.of_kinds({LineKind::activation_services});
			a_row.meaning = a_row.cause ? meaning_of(*a_row.cause)
			                            : fmt::format("the graph that plays the clip has no event for the annotation's "
			                                          "external id {}",
			                                          unnamed_id(a_row.binding->event));
		}

		[[nodiscard]] double row_seconds(const TriggerRow& a_row) noexcept
		{
			// The final trigger's time wins over the earlier one's. A row with no trigger gets
			// infinity, which trigger_seconds can never return, so it sorts behind every real
			// time.
			const auto* trigger = a_row.final ? a_row.final : a_row.before ? a_row.before : a_row.binding;
			return trigger ? trigger_seconds(trigger->time) : std::numeric_limits<double>::infinity();
		}
	} // namespace

	// Lenient, for placing a trigger in time: "0.5x" gives 0.5, while "-2", "nan" and text that
	// does not begin with a number give 0. "inf" is cut to the largest double, so the result is
	// finite in every case.
	double trigger_seconds(std::string_view a_time) noexcept
	{
		double value = 0;
		const auto [ptr, ec] = std::from_chars(a_time.data(), a_time.data() + a_time.size(), value);
		if (ec != std::errc{} || std::isnan(value) || value < 0) {
			return 0;
		}
		return std::min(value, std::numeric_limits<double>::max());
	}

	// Strict where trigger_seconds is lenient: "0.5x" gives nothing, as reading must end at the
	// end of the text. Negative numbers are kept, so "-0.25" gives -0.25 here and 0 there.
	std::optional<double> trigger_time_number(std::string_view a_time) noexcept
	{
		double value = 0;
		const auto [ptr, ec] = std::from_chars(a_time.data(), a_time.data() + a_time.size(), value);
		if (ec != std::errc{} || ptr != a_time.data() + a_time.size() || !std::isfinite(value)) {
			return std::nullopt;
		}
		return value;
	}

	bool is_unnamed_event(std::string_view a_event) noexcept
	{
		return a_event.starts_with("<no ") && a_event.ends_with('>');
	}

	std::vector<TriggerRow> activation_triggers(const Activation& a_activation, std::string_view a_prefix)
	{
		const Causes causes{a_activation};
		std::vector<TriggerRow> rows;
		// The longer array sets the count, so no trigger is dropped: with 3 before and 2 final,
		// the row of index 2 has no final trigger and becomes only_before.
		const auto pairs = std::max(a_activation.pre.size(), a_activation.final.size());
		for (std::size_t i = 0; i < pairs; ++i) {
			TriggerRow row;
			row.index = i;
			row.before = i < a_activation.pre.size() ? &a_activation.pre[i] : nullptr;
			row.final = i < a_activation.final.size() ? &a_activation.final[i] : nullptr;
			judge_pair(causes, a_prefix, row);
			rows.push_back(std::move(row));
		}
		for (std::size_t i = 0; i < a_activation.binding.size(); ++i) {
			TriggerRow row;
			row.index = i;
			row.binding = &a_activation.binding[i];
			judge_binding(causes, row);
			rows.push_back(std::move(row));
		}
		// These annotations have no trigger to point to, so the row holds only the cause and its
		// meaning, and its index stays 0.
		for (const auto& problem : a_activation.problems) {
			if (problem.kind == LineKind::invalid_external_id) {
				TriggerRow row;
				row.outcome = TriggerOutcome::failed;
				row.cause = &problem;
				row.meaning = meaning_of(problem);
				rows.push_back(std::move(row));
			}
		}
		// Has to be stable: rows of equal time keep the order they were added in, pairs before
		// binding rows, each by index. The comparison is sound because row_seconds never gives
		// NaN.
		std::stable_sort(rows.begin(), rows.end(),
		                 [](const TriggerRow& a, const TriggerRow& b) { return row_seconds(a) < row_seconds(b); });
		return rows;
	}
} // namespace tcmwd::check
