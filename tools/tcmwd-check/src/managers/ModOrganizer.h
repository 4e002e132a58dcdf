#pragma once

// A Mod Organizer 2 instance: the folder holding ModOrganizer.ini (portable, or one of the global
// instances under the user's local application data, ModOrganizer/<instance>/), the game it
// manages (gamePath), its profiles and their mod lists, its mods folder and its overwrite folder,
// wherever [Settings] moved them. A Windows path in an instance that lies in a wine or Proton
// prefix is mapped through the prefix's drives.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "managers/ManagedData.h"
#include "managers/ModList.h"

namespace tcmwd::check
{
	inline constexpr std::string_view mod_organizer_name = "Mod Organizer 2";

	struct ModOrganizerInstance
	{
		std::filesystem::path folder;              // the one holding ModOrganizer.ini
		std::optional<std::filesystem::path> game; // the game folder gamePath names, on this system
		std::string game_path;                     // gamePath as written
		std::string profile;
		std::filesystem::path profile_folder;
		std::filesystem::path mods;
		std::filesystem::path overwrite;
		ModList mod_list;
		std::vector<std::string> problems; // what could not be read, one line each
	};

	// Whether the folder holds ModOrganizer.ini (any letter case).
	[[nodiscard]] bool is_mod_organizer_instance(const std::filesystem::path& a_folder);

	// The instance in a_folder; a_profile overrides the selected profile. Absent when the folder
	// holds no ModOrganizer.ini.
	[[nodiscard]] std::optional<ModOrganizerInstance>
	read_mod_organizer_instance(const std::filesystem::path& a_folder, const std::optional<std::string>& a_profile);

	// The game's Data as the instance's profile shows it: its enabled mods, highest priority first,
	// below the overwrite folder; its disabled ones apart.
	[[nodiscard]] ManagedData managed_data(const ModOrganizerInstance& a_instance);

	// What a folder is of an instance that lies around it.
	enum class InstancePart
	{
		instance,  // the instance's own folder
		profiles,  // its profiles folder, or a profile in it
		mods,      // its mods folder
		mod,       // a mod in its mods folder (or a folder inside one)
		overwrite, // its overwrite folder
	};

	struct InstanceAround
	{
		std::filesystem::path instance;
		InstancePart part{InstancePart::instance};
		std::optional<std::string> name; // the mod's or the profile's
		bool inside{false};              // the folder lies inside that mod or profile
	};

	// The instance that a_folder is, or lies in as its profiles, mods or overwrite folder (the
	// instance's own layout: a mods folder moved elsewhere is known by a_known's mod_directory),
	// judged by the path as given, up to a mod's SKSE/Plugins.
	[[nodiscard]] std::optional<InstanceAround> instance_around(const std::filesystem::path& a_folder,
	                                                            const std::vector<ModOrganizerInstance>& a_known = {});

	// The global instances under one local application data folder: ModOrganizer/<instance>/ with a
	// ModOrganizer.ini, at most entries_looked_at of them.
	[[nodiscard]] std::vector<std::filesystem::path> global_instances_in(const std::filesystem::path& a_localAppData);
} // namespace tcmwd::check
