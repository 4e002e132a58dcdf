#pragma once

// tcmwd-check --log --follow and --log-file FILE --follow: the plugin's log followed while the game
// writes it, each event said as it completes, until Ctrl+C (or SIGTERM, or a closed output).

#include <filesystem>
#include <ostream>
#include <span>

#include "games/GameSearch.h"
#include "log/FollowReport.h"
#include "log/LogCommand.h"

namespace tcmwd::check
{
	// The exit codes are those of log/LogExitCodes.h, as --log gives them for each log's last run;
	// with several logs the highest.
	[[nodiscard]] int follow_log_file(const std::filesystem::path& a_file, const LogOptions& a_options,
	                                  FollowOutput& a_out, std::ostream& a_err);
	[[nodiscard]] int follow_game_logs(std::span<const FoundGame> a_games, const LogOptions& a_options,
	                                   FollowOutput& a_out, std::ostream& a_err);

	// How often the log is looked at, and how often a page followed is written at least.
	inline constexpr int follow_look_ms = 200;
	inline constexpr int follow_page_ms = 5000;
	inline constexpr int follow_page_least_ms = 1000; // between two pages
} // namespace tcmwd::check
