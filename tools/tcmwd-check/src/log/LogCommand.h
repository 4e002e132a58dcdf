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
		bool follow{false}; // follow the log while the game writes it (log/FollowCommand.h)
		std::optional<std::filesystem::path> page;
		std::optional<std::string> executable;        // a renamed executable
		std::optional<std::filesystem::path> compare; // the old run's log, to say what changed since
	};

	// The exit codes are those of log/LogExitCodes.h.
	[[nodiscard]] int read_log_file(const std::filesystem::path& a_file, const LogOptions& a_options,
	                                std::ostream& a_out, std::ostream& a_err);
	// The log of a new run beside an old run's (a_options.compare): what changed, as words, JSON or a
	// page of the new run with the changes beside each clip. Both summaries share the budget of one.
	[[nodiscard]] int compare_log_files(const std::filesystem::path& a_file, const LogOptions& a_options,
	                                    std::ostream& a_out, std::ostream& a_err);
	[[nodiscard]] int read_game_logs(std::span<const FoundGame> a_games, const LogOptions& a_options,
	                                 std::ostream& a_out, std::ostream& a_err);

	// Where the log of a game lies, most likely first (on Windows the Documents folder the check names,
	// under Linux the game's Proton prefix); none, with a_problem saying why, when the checker cannot
	// name a place on this system.
	struct GameLogPlaces
	{
		std::vector<std::filesystem::path> places;
		std::optional<std::string> problem;
	};
	[[nodiscard]] GameLogPlaces game_log_places(const FoundGame& a_game, const LogOptions& a_options);

	// A file named alone (dropped onto the checker, or its only argument) is a log to read when it is
	// a regular file named ".log" or its first line is in the log's form, whatever its name; a file
	// that cannot be read is read as one too, so that the reading says why (but for the game's
	// executable, whose folder is checked).
	[[nodiscard]] bool names_log_file(const std::filesystem::path& a_path);
} // namespace tcmwd::check
