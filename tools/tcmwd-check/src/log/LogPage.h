#pragma once

// The summary of a log as one self-contained web page: per clip a timeline of its triggers (SVG),
// the problems table, and a filter by clip name (also read from the address's fragment,
// "#clip=NAME"). Nothing is loaded from anywhere; the page says so to the browser.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/PieceSink.h"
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

	// What the page draws at most, whatever the log, so that a browser can show it: the page's size
	// stays under page_bytes and a bit (the last clip's section, a closing part), whatever the log.
	// Beyond these, activations and clips are counted as not drawn, and the words and the JSON name
	// them.
	struct PageBounds
	{
		std::size_t activations_per_clip{20};             // drawn activation groups of one clip
		std::size_t activations{2000};                    // drawn activation groups in all
		std::size_t drawing_bytes{std::size_t{32} << 20}; // of the drawn activations in all
		std::size_t page_bytes{std::size_t{48} << 20};    // of the page before a clip's section is begun
	};

	// A page written again and again while the log is followed: it reloads itself every 2 s while
	// its time is less than 15 s old and the follower has not stopped.
	struct PageFollowing
	{
		std::int64_t written_ms{0}; // since 1970, as the browser's clock counts
		std::string written;        // the same time, for the reader
		bool stopped{false};        // the follower's last page
	};

	// The page handed to a_out in pieces (the head, each part's list and tables, each clip's section),
	// so that no more than one piece is held while it is written.
	void write_log_page(std::span<const PagePart> a_parts, PieceSink& a_out, const PageBounds& a_bounds = {},
	                    const PageFollowing* a_following = nullptr);

	// The same page whole.
	[[nodiscard]] std::string format_log_page(std::span<const PagePart> a_parts, const PageBounds& a_bounds = {},
	                                          const PageFollowing* a_following = nullptr);
} // namespace tcmwd::check
