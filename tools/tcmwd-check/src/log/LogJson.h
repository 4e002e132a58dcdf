#pragma once

// The summary of a log for tools: the same findings as the text, as JSON.

#include <string>

#include <nlohmann/json.hpp>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	[[nodiscard]] nlohmann::ordered_json log_json(const LogSummary& a_summary);
} // namespace tcmwd::check
