#pragma once

// What happened to each trigger of one activation report, for the page's timeline and its table: the
// trigger before activation and the final one paired by their index in the clip's array (the engine
// keeps one array and the fix-up rewrites it in place), the binding's triggers on rows of their own,
// in time order, each told apart by the lines its thread wrote during the report.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	enum class TriggerOutcome : std::uint8_t
	{
		rewritten,     // the final trigger fires the event without the prefix
		failed,        // a line of the report says why it was left as it was
		not_rewritten, // it still carries the prefix, and no line says why
		unchanged,     // nothing to rewrite: its event carries no prefix
		only_before,   // no final trigger at its index
		only_final,    // no trigger before activation at its index
		from_binding,  // made from an annotation
	};

	struct TriggerRow
	{
		std::size_t index{0};            // in the pair's arrays or in the binding's
		const Trigger* before{nullptr};  // of a pair
		const Trigger* final{nullptr};   // of a pair
		const Trigger* binding{nullptr}; // of a binding row; none for an annotation the report skipped
		TriggerOutcome outcome{TriggerOutcome::unchanged};
		const ActivationProblem* cause{nullptr}; // the line that says why it failed
		std::string meaning;                     // of the failure, filled in

		[[nodiscard]] bool is_binding() const noexcept { return before == nullptr && final == nullptr; }
		[[nodiscard]] bool is_failure() const noexcept
		{
			return outcome == TriggerOutcome::failed || outcome == TriggerOutcome::not_rewritten;
		}
	};

	// In time order; triggers at the same time in array order, pairs before binding rows. Binding rows
	// without a trigger (an annotation whose event had no number) come last.
	[[nodiscard]] std::vector<TriggerRow> activation_triggers(const Activation& a_activation,
	                                                          std::string_view a_prefix);

	// The seconds a trigger's time gives, finite and not below 0 (0 for a time that is no number).
	[[nodiscard]] double trigger_seconds(std::string_view a_time) noexcept;
	// The number a trigger's time is, as written; empty when the whole text is no finite number.
	[[nodiscard]] std::optional<double> trigger_time_number(std::string_view a_time) noexcept;

	// What the log shows for an event whose id has no name ("<no event name for id -1>").
	[[nodiscard]] bool is_unnamed_event(std::string_view a_event) noexcept;
} // namespace tcmwd::check
