#pragma once

// Games that launchers other than Steam installed under Linux, each with the wine prefix it runs
// in: Heroic's GOG games (its configuration folder: gog_store/installed.json, GamesConfig/) and
// Lutris's games (its games folder of YAML files).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tcmwd::check
{
	struct LauncherGame
	{
		std::filesystem::path
		    folder; // the folder the launcher names (whether it holds a game is the caller's to judge)
		std::optional<std::filesystem::path> prefix; // the prefix it runs in, when known
		std::string what;                            // which of the launcher's entries it is, for "found by"
	};

	struct LauncherFound
	{
		std::vector<LauncherGame> found;
		std::vector<std::string> refused; // one line per entry or file that cannot be used
	};

	// The games of Heroic's configuration folder (~/.config/heroic).
	[[nodiscard]] LauncherFound heroic_games(const std::filesystem::path& a_config);

	// The games of a Lutris games folder (~/.config/lutris/games): its .yml files, at most
	// entries_looked_at of them.
	[[nodiscard]] LauncherFound lutris_games(const std::filesystem::path& a_games);
} // namespace tcmwd::check
