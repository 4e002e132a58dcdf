#pragma once

// The report as players read it (one line per finding) and as tools read it (JSON).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "install/Check.h"

namespace tcmwd::check
{
	[[nodiscard]] std::string format_text(const CheckReport& a_report);

	// The one object a check becomes for tools, its fields in a fixed order. a_foundBy says where a
	// game found by searching came from; empty for a folder the player named.
	[[nodiscard]] nlohmann::ordered_json report_json(const CheckReport& a_report, std::string_view a_foundBy = {});

	// JSON text, indented, ending in a newline. A text that is not valid UTF-8 (a name from the
	// disk) is written with U+FFFD in place of what cannot be read: the output is always JSON.
	[[nodiscard]] std::string dump_json(const nlohmann::ordered_json& a_json);

	[[nodiscard]] std::string format_json(const CheckReport& a_report, std::string_view a_foundBy = {});
} // namespace tcmwd::check
