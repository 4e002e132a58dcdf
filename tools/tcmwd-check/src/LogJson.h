#pragma once

// The summary of a log for tools: the same findings as the text, as JSON.

#include <string>

#include <nlohmann/json.hpp>

#include "LogSummary.h"

namespace tcmwd::check
{
	[[nodiscard]] nlohmann::ordered_json log_json(const LogSummary& a_summary);

	// Indented JSON text; bytes that are not UTF-8 come out as U+FFFD.
	[[nodiscard]] std::string dump_json(const nlohmann::ordered_json& a_json);
} // namespace tcmwd::check
