#pragma once

// The summary of a log as one self-contained web page: per clip a timeline of its triggers (SVG),
// the problems table, and a filter by clip name (also read from the address's fragment,
// "#clip=NAME"). Nothing is loaded from anywhere; the page says so to the browser.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	// One game's part of the page.
	struct PagePart
	{
		std::string title;  // the game, or the file
		std::string source; // the log file read
		const LogSummary* summary{nullptr};
		std::optional<std::string> problem; // why there is no summary
	};

	// A page written again and again while the log is followed: it reloads itself every 2 s while
	// its time is less than 15 s old and the follower has not stopped.
	struct PageFollowing
	{
		std::int64_t written_ms{0}; // since 1970, as the browser's clock counts
		std::string written;        // the same time, for the reader
		bool stopped{false};        // the follower's last page
	};

	[[nodiscard]] std::string format_log_page(std::span<const PagePart> a_parts,
	                                          const PageFollowing* a_following = nullptr);
} // namespace tcmwd::check
