#pragma once

// What changed between two runs, for tools: the same findings as the words, as JSON.

#include <nlohmann/json.hpp>

#include "base/JsonText.h"

#include "log/RunComparison.h"

namespace tcmwd::check
{
	// Written clip by clip.
	void write_comparison_json(JsonWriter& a_writer, const RunComparison& a_comparison);

	// One trigger's change, as the comparison and a followed activation give it.
	[[nodiscard]] nlohmann::ordered_json trigger_change_json(const TriggerChange& a_change);
} // namespace tcmwd::check
