#pragma once

// The summary of a log in words, for an animation author reading it in a console.

#include <ostream>
#include <string>

#include "base/Words.h" // counted, which the words of a summary use throughout
#include "log/LogSummary.h"

namespace tcmwd::check
{
	[[nodiscard]] std::string format_log_text(const LogSummary& a_summary);
	// The same, written clip by clip.
	void write_log_text(const LogSummary& a_summary, std::ostream& a_out);

	// What a line of the kind means, with "To fix: " and its remedy where it has one, as the summary
	// says it.
	[[nodiscard]] std::string explanation(LineKind a_kind, std::string_view a_message);

	// "0.5: Attack with payload hit", as the log writes a trigger.
	[[nodiscard]] std::string trigger_text(const Trigger& a_trigger);
} // namespace tcmwd::check
