#pragma once

// The summary of a log as one self-contained web page: per clip a timeline of its triggers (SVG),
// the problems table, and a filter by clip name (also read from the address's fragment,
// "#clip=NAME"). Nothing is loaded from anywhere; the page says so to the browser.

#include <optional>
#include <span>
#include <string>

#include "log/LogSummary.h"
#include "log/RunComparison.h"

namespace tcmwd::check
{
	// One game's part of the page.
	struct PagePart
	{
		std::string title;  // the game, or the file
		std::string source; // the log file read
		const LogSummary* summary{nullptr};
		std::optional<std::string> problem; // why there is no summary
		// What changed since an older run of the same game, and the log it was read from.
		const RunComparison* comparison{nullptr};
		std::string compared_source;
	};

	[[nodiscard]] std::string format_log_page(std::span<const PagePart> a_parts);
} // namespace tcmwd::check
