#pragma once

// The report as players read it (one line per finding) and as tools read it (JSON).

#include <string>
#include <string_view>

#include "Check.h"

namespace tcmwd::check
{
	[[nodiscard]] std::string format_text(const CheckReport& a_report);
	// a_foundBy says where a game found by searching came from; empty for a folder the player named.
	[[nodiscard]] std::string format_json(const CheckReport& a_report, std::string_view a_foundBy = {});
} // namespace tcmwd::check
