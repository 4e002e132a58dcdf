#pragma once

// Where the game is when the player names no folder: the places a player expects a checker to
// look (Steam's libraries, GOG's and Bethesda's registry entries; under Linux also the games
// Heroic and Lutris installed, with their prefixes), each judged by whether it holds a game
// executable, and each folder kept once.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "managers/ManagedData.h"

namespace tcmwd::check
{
	struct Place
	{
		std::string source;                        // where the place comes from, as the player is told
		std::optional<std::filesystem::path> path; // absent when the source names none
	};

	struct SearchPlaces
	{
		std::vector<Place> steam_roots;
		std::vector<Place> game_folders; // hints that name a game folder itself
		// Launchers' folders that are left out of "looked" when they do not exist: a launcher the
		// player never installed is no place to report.
		std::vector<Place> heroic_configs; // Heroic's configuration folders
		std::vector<Place> lutris_games;   // Lutris's folders of game files
		std::vector<Place> install_roots;  // folders whose subfolders are games (Heroic's default)
		// The user's local application data folders, where Mod Organizer keeps its global instances
		// (ModOrganizer/<instance>/); under Linux those of the wine prefixes found are added.
		std::vector<Place> local_app_data;
		std::vector<Place> wine_prefixes; // prefixes of one's own (~/.wine), whose users' folders are looked in
	};

	struct FoundGame
	{
		std::filesystem::path folder;
		std::string found_by;
		std::optional<std::filesystem::path> prefix; // the wine prefix a launcher names for it
		std::optional<ManagedData> managed;          // the mod manager's view of Data it is checked through
	};

	struct SearchResult
	{
		std::vector<FoundGame> games;
		std::vector<std::string> looked; // one line per place, with what was there
	};

	// SkyrimSE.exe or SkyrimVR.exe, whatever its letter case.
	[[nodiscard]] bool holds_game_executable(const std::filesystem::path& a_folder);

	[[nodiscard]] SearchResult find_games(const SearchPlaces& a_places);

	// The prefix a launcher (Heroic, Lutris) names for the game in a_folder, for a game named rather
	// than searched.
	[[nodiscard]] std::optional<std::filesystem::path> launcher_prefix(const SearchPlaces& a_places,
	                                                                   const std::filesystem::path& a_folder);

	// Steam's folders under a Linux home (the native package, its ~/.steam link, Flatpak and Snap),
	// Heroic's and Lutris's (native and Flatpak) and Heroic's default install folder, ~/Games/Heroic.
	[[nodiscard]] SearchPlaces home_places(const std::filesystem::path& a_home);

	// The places of the system the checker runs on: the registry on Windows, $HOME elsewhere.
	[[nodiscard]] SearchPlaces installed_places();
} // namespace tcmwd::check
