/*
 * Reads a Mod Organizer instance from disk, turns it into the layers of a ManagedData, and tells
 * which instance a folder belongs to. read_mod_organizer_instance decodes the settings, resolves
 * each folder through folder_setting and setting_path, then loads the profile's mod list. What
 * goes wrong on the way is added to the instance's problems, and reading goes on with defaults
 * where it can. managed_data works from that result and matches the listed mods with the folders
 * present. instance_around and global_instances_in both recognise an instance by its settings
 * file.
 */
#include "managers/ModOrganizer.h"

#include <system_error>

#include <fmt/format.h>

#include "base/Files.h"
#include "base/FolderListing.h"
#include "base/TextFile.h"
#include "games/WinePrefix.h"
#include "managers/ModOrganizerIni.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view ini_name = "ModOrganizer.ini";

		// With the error_code overload, a path that is missing or cannot be examined counts as no
		// folder instead of throwing.
		[[nodiscard]] bool is_folder(const std::filesystem::path& a_path)
		{
			std::error_code error;
			return std::filesystem::is_directory(a_path, error);
		}

		// A folder an instance's setting names, on this system: a Windows path through the drives of
		// the prefix the instance lies in (under wine or Proton), a full path as it is, a relative
		// one below the instance.
		[[nodiscard]] std::optional<std::filesystem::path> setting_path(const std::filesystem::path& a_instance,
		                                                                std::string_view a_text)
		{
			if (a_text.empty()) {
				return std::nullopt;
			}
			if (is_windows_drive_path(a_text)) {
				// Without a prefix around the instance the path goes on to the checks below: where
				// drives exist it is absolute and accepted, elsewhere it is refused.
				if (const auto prefix = prefix_around(a_instance)) {
					return path_in_prefix(*prefix, a_text);
				}
			}
			auto path = path_from_utf8(a_text);
			if (!path) {
				return std::nullopt;
			}
			path->make_preferred();
			if (path->is_absolute()) {
				return path->lexically_normal();
			}
			// A drive path on a system that has no drives, outside any prefix, is no place here.
			if (is_windows_drive_path(a_text) || path->has_root_name()) {
				return std::nullopt;
			}
			// A setting of "mods" in the instance /games/mo becomes /games/mo/mods.
			return (a_instance / *path).lexically_normal();
		}

		// Resolves one folder in order: the setting with its base filled in, then a_default below
		// the base folder. An absent or empty setting takes the default silently; one that cannot
		// be resolved is reported first. The result is not checked for existence.
		[[nodiscard]] std::filesystem::path folder_setting(const ModOrganizerInstance& a_instance,
		                                                   const std::optional<std::string>& a_setting,
		                                                   std::string_view a_base, std::string_view a_default,
		                                                   std::string_view a_key, std::vector<std::string>& a_problems)
		{
			if (const auto text = with_base_dir(a_setting, a_base)) {
				if (auto path = setting_path(a_instance.folder, *text)) {
					return *path;
				}
				a_problems.push_back(
				    fmt::format("{} \"{}\" in {} names no folder on this system", a_key, *text, ini_name));
			}
			// A base that cannot be resolved gives way to the instance's own folder, so there is a
			// path to return in either case.
			auto base = setting_path(a_instance.folder, a_base).value_or(a_instance.folder);
			return base / std::filesystem::path{std::string{a_default}};
		}
	} // namespace

	bool is_mod_organizer_instance(const std::filesystem::path& a_folder)
	{
		const auto ini = find_ignoring_case(a_folder, ini_name);
		std::error_code error;
		return ini && std::filesystem::is_regular_file(*ini, error);
	}

	std::optional<ModOrganizerInstance> read_mod_organizer_instance(const std::filesystem::path& a_folder,
	                                                                const std::optional<std::string>& a_profile)
	{
		const auto ini = find_ignoring_case(a_folder, ini_name);
		if (!ini) {
			return std::nullopt;
		}
		ModOrganizerInstance instance;
		// Set before the calls to folder_setting, which resolve relative paths against it.
		instance.folder = a_folder;
		auto& problems = instance.problems;
		const auto settings = mod_organizer_settings_in(read_small_text(*ini, "a settings file", problems));
		if (settings.game_path) {
			instance.game_path = *settings.game_path;
			instance.game = setting_path(a_folder, instance.game_path);
			if (!instance.game) {
				problems.push_back(
				    fmt::format("gamePath \"{}\" in {} names no folder on this system", instance.game_path, ini_name));
			}
		} else {
			problems.push_back(fmt::format("{} names no game (it has no gamePath)", ini_name));
		}
		// Kept as text because with_base_dir puts it into other settings before they are resolved.
		// A relative base works too: "data" with "%BASE_DIR%/mods" gives "data/mods", taken below
		// the instance.
		const std::string base =
		    settings.base_directory && !settings.base_directory->empty() ? *settings.base_directory : utf8(a_folder);
		instance.mods = folder_setting(instance, settings.mod_directory, base, "mods", "mod_directory", problems);
		instance.overwrite =
		    folder_setting(instance, settings.overwrite_directory, base, "overwrite", "overwrite_directory", problems);
		const auto profiles =
		    folder_setting(instance, settings.profiles_directory, base, "profiles", "profiles_directory", problems);
		// The caller's profile wins over the selected one; "Default" serves when neither is given.
		instance.profile = a_profile.value_or(settings.selected_profile.value_or("Default"));
		// The name is joined to the profiles folder below, so one that fails the check ends the
		// reading here. The caller still gets the instance, with its game and folders filled in
		// but no profile folder and an empty mod list.
		if (!is_plain_folder_name(instance.profile)) {
			problems.push_back(fmt::format("the profile \"{}\" is no folder's name", instance.profile));
			return instance;
		}
		const auto profile = find_ignoring_case(profiles, instance.profile);
		// When no folder matches, the expected path is kept so that the message below can name it.
		instance.profile_folder = profile ? *profile : profiles / *path_from_utf8(instance.profile);
		if (!is_folder(instance.profile_folder)) {
			problems.push_back(fmt::format("the profile {} has no folder ({} is missing)", instance.profile,
			                               utf8(instance.profile_folder)));
			return instance;
		}
		if (const auto list = find_ignoring_case(instance.profile_folder, "modlist.txt")) {
			instance.mod_list = mod_list_in(read_small_text(*list, "a mod list", problems));
		} else {
			problems.push_back(fmt::format("the profile {} has no modlist.txt", instance.profile));
		}
		for (const auto& refused : instance.mod_list.refused) {
			problems.push_back(fmt::format("the mod \"{}\" in modlist.txt is no folder's name", refused));
		}
		if (instance.mod_list.cut_short) {
			problems.push_back(fmt::format("modlist.txt names more than {} mods: the rest not read", mod_list_limit));
		}
		return instance;
	}

	ManagedData managed_data(const ModOrganizerInstance& a_instance)
	{
		ManagedData data;
		data.manager = std::string{mod_organizer_name};
		data.instance = utf8(a_instance.folder);
		data.profile = a_instance.profile;
		// Goes in before the mods because enabled is ordered from the highest priority down.
		data.enabled.push_back({a_instance.overwrite, std::string{overwrite_layer}, true});
		// One listing of the mods folder serves the lookups of all the entries.
		const FolderListing mods{a_instance.mods, mod_list_limit};
		for (const auto& entry : a_instance.mod_list.mods) {
			if (entry.state == ModState::unmanaged) {
				continue;
			}
			const auto folder = mods.find(entry.name);
			// A mod in the list without a folder here can supply no files, so it goes into neither
			// list.
			if (!folder) {
				continue;
			}
			(entry.state == ModState::enabled ? data.enabled : data.disabled)
			    .push_back({folder->path, entry.name, false});
		}
		return data;
	}

	std::optional<InstanceAround> instance_around(const std::filesystem::path& a_folder,
	                                              const std::vector<ModOrganizerInstance>& a_known)
	{
		auto folder = a_folder.lexically_normal();
		// A trailing separator leaves an empty file name: "/mo/mods/" is cut to "/mo/mods", so
		// that level 0 is the folder itself. A bare root is left alone.
		if (!folder.has_filename() && folder.has_relative_path()) {
			folder = folder.parent_path();
		}
		// A mod's SKSE/Plugins lies three levels below the mods folder; a profile one below profiles.
		std::optional<std::string> below; // the name of the folder one level down the walk
		// For mo/mods/Foo/SKSE/Plugins the walk meets mods at level 3 with below set to "Foo",
		// giving that mod with inside true. Starting at Foo itself, it meets mods at level 1 and
		// inside is false.
		for (int level = 0; level <= 4; ++level) {
			// Known mods folders are compared first, since one moved out of its instance has no
			// settings file in its parent to be recognised by.
			for (const auto& known : a_known) {
				if (known.mods == folder) {
					return InstanceAround{known.folder, below ? InstancePart::mod : InstancePart::mods, below,
					                      level > 1};
				}
			}
			// Asked only of the starting folder: a folder such as mo/logs lies in the instance but
			// in none of its three parts, and gives no result.
			if (level == 0 && is_mod_organizer_instance(folder)) {
				return InstanceAround{folder, InstancePart::instance, std::nullopt, false};
			}
			if (folder.has_relative_path() && is_mod_organizer_instance(folder.parent_path())) {
				const auto name = utf8(folder.filename());
				const auto instance = folder.parent_path();
				if (same_ignoring_case(name, "mods")) {
					return InstanceAround{instance, below ? InstancePart::mod : InstancePart::mods, below, level > 1};
				}
				if (same_ignoring_case(name, "profiles")) {
					return InstanceAround{instance, InstancePart::profiles, below, level > 1};
				}
				if (same_ignoring_case(name, "overwrite")) {
					// The overwrite folder has no named entries, so anything below it, from level
					// 1 on, already counts as inside.
					return InstanceAround{instance, InstancePart::overwrite, std::nullopt, level > 0};
				}
			}
			if (!folder.has_relative_path()) {
				break;
			}
			// Must be taken before climbing, as it names the child through which the next folder
			// was reached.
			below = utf8(folder.filename());
			folder = folder.parent_path();
		}
		return std::nullopt;
	}

	std::vector<std::filesystem::path> global_instances_in(const std::filesystem::path& a_localAppData)
	{
		std::vector<std::filesystem::path> instances;
		const auto root = find_ignoring_case(a_localAppData, "ModOrganizer");
		if (!root) {
			return instances;
		}
		const FolderListing listing{*root};
		for (const auto& entry : listing.entries()) {
			if (entry.is_folder() && is_mod_organizer_instance(entry.path)) {
				instances.push_back(entry.path);
			}
		}
		return instances;
	}
} // namespace tcmwd::check
