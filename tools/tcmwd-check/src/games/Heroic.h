#pragma once

// Games that the Heroic launcher installed from GOG: its gog_store/installed.json lists each game's
// appName and install_path, and its GamesConfig/<appName>.json gives the game's winePrefix.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	struct HeroicGame
	{
		std::string app_name;
		std::string install_path; // as the file writes it (UTF-8)
	};

	// The games installed.json lists (its "installed" array, or the array itself), in its order;
	// entries without an install_path are left out. Nothing for text that is not such a list.
	[[nodiscard]] std::vector<HeroicGame> heroic_games_in(std::string_view a_installed);

	// The winePrefix a game's GamesConfig file gives (under the game's appName, or at the top).
	[[nodiscard]] std::optional<std::string> heroic_prefix_in(std::string_view a_config, std::string_view a_appName);
} // namespace tcmwd::check
