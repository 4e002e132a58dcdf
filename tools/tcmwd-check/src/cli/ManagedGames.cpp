/*
 * Merges the games a search found with those that Mod Organizer instances manage. The instance
 * folders are derived partly from the games already found, so the search has to come first. Each
 * instance that can be read is then turned into a game entry and matched to the list by the
 * identity of its folder on disk. It replaces a plain entry, joins entries that already have a
 * managed view, or is appended.
 */
#include "cli/ManagedGames.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "base/Files.h"
#include "base/Program.h"
#include "games/Steam.h"
#include "games/WinePrefix.h"

namespace tcmwd::check
{
	namespace
	{
		// Compares what the paths lead to on disk, so two spellings or a link to the same folder
		// match. A path that does not exist matches nothing, not even itself.
		[[nodiscard]] bool same_folder(const std::filesystem::path& a_lhs, const std::filesystem::path& a_rhs)
		{
			std::error_code error;
			return std::filesystem::equivalent(a_lhs, a_rhs, error) && !error;
		}

		void add_once(std::vector<std::filesystem::path>& a_into, const std::filesystem::path& a_folder)
		{
			if (std::none_of(a_into.begin(), a_into.end(),
			                 [&](const std::filesystem::path& a_known) { return same_folder(a_known, a_folder); })) {
				a_into.push_back(a_folder);
			}
		}
	} // namespace

	std::string instance_words(const ModOrganizerInstance& a_instance)
	{
		return fmt::format("the game of the {} instance {}, profile {}, with its enabled mods laid over Data",
		                   mod_organizer_name, utf8(a_instance.folder), a_instance.profile);
	}

	std::optional<FoundGame> instance_game(const ModOrganizerInstance& a_instance, std::string a_how,
	                                       std::vector<std::string>& a_problems)
	{
		// Passed on before the game is judged, so a usable instance reports its problems too.
		for (const auto& problem : a_instance.problems) {
			a_problems.push_back(
			    fmt::format("{} instance {}: {}", mod_organizer_name, utf8(a_instance.folder), problem));
		}
		// An instance with no game folder adds no line here beyond its own problems; a folder
		// without an executable gets one that quotes gamePath.
		if (!a_instance.game || !holds_game_executable(*a_instance.game)) {
			if (a_instance.game) {
				a_problems.push_back(
				    fmt::format("{} instance {}: its game folder {} (gamePath \"{}\") holds no {} or {}",
				                mod_organizer_name, utf8(a_instance.folder), utf8(*a_instance.game),
				                a_instance.game_path, REL::game::se_executable, REL::game::vr_executable));
			}
			return std::nullopt;
		}
		FoundGame game{*a_instance.game, std::move(a_how), std::nullopt, managed_data(a_instance)};
		game.prefix = prefix_around(a_instance.folder);
		if (game.prefix && !prefix_around(*a_instance.game)) {
			game.prefix.reset(); // a game outside the prefix (a Steam game's own folder) has its own place
		}
		return game;
	}

	std::vector<std::filesystem::path> known_instances(const SearchPlaces& a_places,
	                                                   const std::vector<FoundGame>& a_games)
	{
		std::vector<std::filesystem::path> appData;
		for (const auto& place : a_places.local_app_data) {
			if (place.path) {
				appData.push_back(*place.path);
			}
		}
		std::vector<std::filesystem::path> prefixes;
		for (const auto& place : a_places.wine_prefixes) {
			if (place.path) {
				prefixes.push_back(*place.path);
			}
		}
		// Has to run before the loop over prefixes below, which turns each one into a local
		// application data folder.
		for (const auto& game : a_games) {
			if (game.prefix) {
				prefixes.push_back(*game.prefix);
			}
			if (const auto steamapps = steamapps_holding(game.folder)) {
				// Every known app id is tried, since the game is not matched to its own. These are
				// only candidate paths; none is checked for existence here.
				for (const auto app : REL::game::steam_apps) {
					prefixes.push_back(*steamapps / "compatdata" / std::string{app} / "pfx");
				}
			}
		}
		for (const auto& prefix : prefixes) {
			if (const auto user = windows_user_folder(prefix, user_name())) {
				appData.push_back(*user / "AppData" / "Local");
			}
		}
		std::vector<std::filesystem::path> instances;
		for (const auto& folder : appData) {
			// One instance can be reached through several places or prefixes; add_once keeps the
			// first path to it, so it is not checked twice.
			for (const auto& instance : global_instances_in(folder)) {
				add_once(instances, instance);
			}
		}
		return instances;
	}

	void lay_instances_over(std::vector<FoundGame>& a_games, const std::vector<std::filesystem::path>& a_instances,
	                        const std::optional<std::string>& a_profile, std::vector<std::string>& a_looked)
	{
		for (const auto& folder : a_instances) {
			const auto instance = read_mod_organizer_instance(folder, a_profile);
			if (!instance) {
				continue;
			}
			auto game = instance_game(*instance, instance_words(*instance), a_looked);
			if (!game) {
				continue;
			}
			// Finds the first entry for the folder, which matters for where further instances are
			// inserted below.
			const auto same = std::find_if(a_games.begin(), a_games.end(), [&](const FoundGame& a_found) {
				return same_folder(a_found.folder, game->folder);
			});
			if (same == a_games.end()) {
				a_games.push_back(std::move(*game));
				continue;
			}
			// The folder and its prefix as the search found them; the view as the instance shows it.
			game->folder = same->folder;
			// Both values are taken from the entry before it is overwritten, or before the
			// insertion invalidates the iterator. A prefix the search found wins over the
			// instance's.
			game->prefix = same->prefix ? same->prefix : game->prefix;
			// The first instance takes over the plain entry, and later ones go directly behind the
			// first match. With managed views A, B and C of one game, the list becomes A, then A
			// B, then A C B.
			if (!same->managed) {
				*same = std::move(*game);
			} else {
				a_games.insert(same + 1, std::move(*game));
			}
		}
	}
} // namespace tcmwd::check
