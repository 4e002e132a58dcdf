#pragma once

// The summary of a log for tools: the same findings as the text, as JSON.

#include <string>

#include <nlohmann/json.hpp>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	[[nodiscard]] nlohmann::ordered_json log_json(const LogSummary& a_summary);

	// A trigger: its time as the log wrote it, the number that time is ("seconds", null when it is
	// none), its event and its payload.
	[[nodiscard]] nlohmann::ordered_json trigger_json(const Trigger& a_trigger);
} // namespace tcmwd::check
