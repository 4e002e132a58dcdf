#pragma once

// The report as players read it (one line per finding) and as tools read it (JSON).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "install/Check.h"

namespace tcmwd::check
{
	// Each name from the disk in it is shown as visible_text makes it: no control character of a
	// file's name reaches the terminal.
	[[nodiscard]] std::string format_text(const CheckReport& a_report);

	// The one object a check becomes for tools, its fields in a fixed order. a_foundBy says where a
	// game found by searching came from; empty for a folder the player named.
	[[nodiscard]] nlohmann::ordered_json report_json(const CheckReport& a_report, std::string_view a_foundBy = {});

	[[nodiscard]] std::string format_json(const CheckReport& a_report, std::string_view a_foundBy = {});
} // namespace tcmwd::check
