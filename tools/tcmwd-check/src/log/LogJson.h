#pragma once

// The summary of a log for tools: the same findings as the text, as JSON.

#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonText.h"

#include "log/LogSummary.h"

namespace tcmwd::check
{
	[[nodiscard]] nlohmann::ordered_json log_json(const LogSummary& a_summary);
	// The same, written clip by clip: a summary of many clips is never held whole as JSON.
	void write_log_json(JsonWriter& a_writer, const LogSummary& a_summary);

	// Parts of it, for the events written while a log is followed.
	[[nodiscard]] nlohmann::ordered_json run_json(const RunSummary& a_run);
	// An activation's thread, time (as the log wrote it, and "seconds" since a_run_started, the run's
	// first line's time; null when that is not given), trigger lists, END name and triggers left out.
	[[nodiscard]] nlohmann::ordered_json activation_fields(const Activation& a_activation,
	                                                       std::string_view a_run_started = {});
	// A trigger: its time as the log wrote it, the number that time is ("seconds", null when it is
	// none), its event and its payload.
	[[nodiscard]] nlohmann::ordered_json trigger_json(const Trigger& a_trigger);
	// The kind's "meaning" and "remedy", filled in from the message.
	[[nodiscard]] nlohmann::ordered_json explanation_json(LineKind a_kind, std::string_view a_message);
} // namespace tcmwd::check
