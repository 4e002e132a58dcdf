/*
 * Collects the games that Heroic and Lutris list, each with its folder, its wine prefix and a
 * label. Both functions hand file text to the launcher's own parser, turn the UTF-8 strings into
 * paths and let prefix_of settle the prefix. An entry that cannot be used becomes a line in
 * refused, and the others go on.
 */
#include "games/LauncherGames.h"

#include <fmt/format.h>

#include "base/Files.h"
#include "base/FolderListing.h"
#include "base/TextFile.h"
#include "games/Heroic.h"
#include "games/Lutris.h"
#include "games/WinePrefix.h"

namespace tcmwd::check
{
	namespace
	{
		// A game's own YAML or JSON file is a few kilobytes.
		constexpr std::size_t game_file_limit = 1024 * 1024;

		// The prefix a launcher's setting names, as found there; else the one the game lies in.
		[[nodiscard]] std::optional<std::filesystem::path>
		prefix_of(const std::optional<std::filesystem::path>& a_named, const std::filesystem::path& a_folder)
		{
			// A named prefix that prefix_in does not confirm is not final: the search falls back
			// to the game's folder.
			if (a_named) {
				if (auto prefix = prefix_in(*a_named)) {
					return prefix;
				}
			}
			return prefix_around(a_folder);
		}
	} // namespace

	LauncherFound heroic_games(const std::filesystem::path& a_config)
	{
		LauncherFound games;
		const auto list =
		    read_small_text(a_config / "gog_store" / "installed.json", "Heroic's list of games", games.refused);
		for (const auto& game : heroic_games_in(list)) {
			const auto folder = path_from_utf8(game.install_path);
			// A relative path would be resolved against the checker's own working folder, so it is
			// refused.
			if (!folder || !folder->is_absolute()) {
				games.refused.push_back(fmt::format("gog_store/installed.json: install_path \"{}\" of {} (not a "
				                                    "folder's full name)",
				                                    game.install_path, game.app_name));
				continue;
			}
			std::optional<std::filesystem::path> named;
			// The name comes from the file and becomes part of a path, so it must be a plain
			// folder name. Otherwise only the settings are passed over: the game stays, with the
			// prefix its folder suggests.
			if (is_plain_folder_name(game.app_name)) {
				const auto config = read_small_text(a_config / "GamesConfig" / (game.app_name + ".json"),
				                                    "a game's settings", games.refused, game_file_limit);
				if (const auto prefix = heroic_prefix_in(config, game.app_name)) {
					named = path_from_utf8(*prefix);
				}
			}
			games.found.push_back({*folder, prefix_of(named, *folder), fmt::format("GOG game {}", game.app_name)});
		}
		return games;
	}

	LauncherFound lutris_games(const std::filesystem::path& a_games)
	{
		LauncherFound games;
		const FolderListing listing{a_games};
		if (listing.cut_short()) {
			games.refused.push_back(
			    fmt::format("{} (more than {} entries: the rest not read)", utf8(a_games), entries_looked_at));
		}
		for (const auto& entry : listing.entries()) {
			if (entry.is_folder() || !(entry.name.ends_with(".yml") || entry.name.ends_with(".yaml"))) {
				continue;
			}
			const auto game =
			    lutris_game_in(read_small_text(entry.path, "a game's settings", games.refused, game_file_limit));
			// A file without an exe is passed over without a line in refused.
			if (!game) {
				continue;
			}
			const auto exe = path_from_utf8(game->exe);
			const auto prefix = game->prefix ? path_from_utf8(*game->prefix) : std::nullopt;
			// A relative exe needs an absolute prefix to start from: prefix /p and exe
			// drive_c/g/x.exe give the folder /p/drive_c/g.
			if (!exe || (!exe->is_absolute() && !(prefix && prefix->is_absolute()))) {
				games.refused.push_back(fmt::format("{} (exe \"{}\" is relative, and the file names no prefix it "
				                                    "is relative to)",
				                                    entry.name, game->exe));
				continue;
			}
			const auto file = exe->is_absolute() ? *exe : *prefix / *exe;
			// Normalized before the file name is cut off, so /p/drive_c/a/../g/x.exe also gives
			// /p/drive_c/g.
			const auto folder = file.lexically_normal().parent_path();
			games.found.push_back({folder, prefix_of(prefix, folder), entry.name});
		}
		return games;
	}
} // namespace tcmwd::check
