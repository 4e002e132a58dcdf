#pragma once

// The summary of a log in words, for an animation author reading it in a console.

#include <string>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	[[nodiscard]] std::string format_log_text(const LogSummary& a_summary);

	// "0.5: Attack with payload hit", as the log writes a trigger.
	[[nodiscard]] std::string trigger_text(const Trigger& a_trigger);
} // namespace tcmwd::check
