#pragma once

// The game folders that a folder a player names (or stands in) leads to: itself, a folder up to
// three levels above it (Data/SKSE/Plugins lies three below the game), the games of a Steam library
// named by its common folder, its steamapps folder or its root; and, where none is, whether the
// folder is a mod's, as a mod manager keeps mods apart from the game.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "games/GameSearch.h"

namespace tcmwd::check
{
	// A folder inside the game's folder is at most this deep: Data/SKSE/Plugins.
	inline constexpr int levels_up = 3;

	// a_folder is plain (cli/FolderName.h); a_how says how it was chosen ("the folder named on the
	// command line") and a_shown is its name as the player gave it. Empty when none holds a game.
	[[nodiscard]] std::vector<FoundGame> game_folders_near(const std::filesystem::path& a_folder,
	                                                       std::string_view a_how, std::string_view a_shown);

	struct ModFolder
	{
		std::filesystem::path folder; // absolute
		int levels{0};                // how far above a_folder it is
	};

	// The mod's folder that a_folder is or lies in (up to SKSE/Plugins inside it): it holds
	// SKSE/Plugins/<plugin>.dll. Asked only where no game is near.
	[[nodiscard]] std::optional<ModFolder> mod_folder_around(const std::filesystem::path& a_folder);
} // namespace tcmwd::check
