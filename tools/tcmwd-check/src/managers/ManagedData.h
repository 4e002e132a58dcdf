#pragma once

// The game's Data folder as a mod manager with a virtual Data folder shows it to the game: the
// real Data with the folders of the enabled mods laid over it, a higher-priority mod's file
// winning over a lower one's, the manager's overwrite folder above all.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	// The name of the manager's overwrite folder as a layer (Mod Organizer's left pane names it so).
	inline constexpr std::string_view overwrite_layer = "Overwrite";

	struct DataLayer
	{
		std::filesystem::path folder; // stands for Data: its SKSE/Plugins is Data/SKSE/Plugins
		std::string mod;              // the mod's name as the manager shows it
		bool overwrite{false};        // the manager's overwrite folder, not a mod
	};

	struct ManagedData
	{
		std::string manager;  // "Mod Organizer 2"
		std::string instance; // the instance's folder, as the player is told
		std::string profile;
		std::vector<DataLayer> enabled;  // highest priority first (the overwrite folder first of all)
		std::vector<DataLayer> disabled; // the profile's disabled mods, named where they hold a missing file
	};
} // namespace tcmwd::check
