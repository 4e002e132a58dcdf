#pragma once

// tcmwd-check --log: the plugin's log read for animation authors, of a file named or of each game
// found, as words, JSON or a page.

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "games/GameSearch.h"

namespace tcmwd::check
{
	struct LogOptions
	{
		bool json{false};
		std::optional<std::filesystem::path> page;
		std::optional<std::string> executable; // a renamed executable
	};

	// The exit codes are those of log/LogExitCodes.h.
	[[nodiscard]] int read_log_file(const std::filesystem::path& a_file, const LogOptions& a_options,
	                                std::ostream& a_out, std::ostream& a_err);
	[[nodiscard]] int read_game_logs(std::span<const FoundGame> a_games, const LogOptions& a_options,
	                                 std::ostream& a_out, std::ostream& a_err);

	// A file named alone (dropped onto the checker, or its only argument) is a log to read when it is
	// a regular file named ".log" or its first line is in the log's form, whatever its name.
	[[nodiscard]] bool names_log_file(const std::filesystem::path& a_path);
} // namespace tcmwd::check
