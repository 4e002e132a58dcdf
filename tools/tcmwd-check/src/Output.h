#pragma once

// The report as players read it (one line per finding) and as tools read it (JSON).

#include <string>

#include "Check.h"

namespace tcmwd::check
{
	[[nodiscard]] std::string format_text(const CheckReport& a_report);
	[[nodiscard]] std::string format_json(const CheckReport& a_report);
} // namespace tcmwd::check
