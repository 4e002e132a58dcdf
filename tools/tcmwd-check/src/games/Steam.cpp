/*
 * Finds Steam's library folders and the games its manifests name in them. library_folders_in and
 * install_dir_in work on text alone; steam_libraries and steam_games_in read the files, pass the
 * text to them and turn the names into paths, noting in refused what cannot be used.
 * steamapps_holding goes the other way, from a game's folder up to its steamapps folder.
 */
#include "games/Steam.h"

#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "base/Files.h"
#include "base/TextFile.h"
#include "base/Utf8.h"
#include "games/KeyValues.h"

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] bool all_digits(std::string_view a_text) noexcept
		{
			return !a_text.empty() && a_text.find_first_not_of("0123456789") == std::string_view::npos;
		}

		// A Steam file's text; a file that is missing is empty, one that cannot be used says why.
		[[nodiscard]] std::string read_text(const std::filesystem::path& a_folder, std::string_view a_relative,
		                                    std::vector<std::string>& a_refused)
		{
			// Looked up without regard to letter case because Linux file systems usually tell
			// SteamApps from steamapps.
			const auto file = find_ignoring_case(a_folder, a_relative);
			return file ? read_small_text(*file, "a Steam file", a_refused) : std::string{};
		}

		// A folder name under steamapps/common, never one that leads out of it.
		[[nodiscard]] bool stays_in_common(const std::filesystem::path& a_dir)
		{
			// Joining a rooted path to another would replace the base or its root, so the result
			// would no longer lie under common.
			if (a_dir.empty() || a_dir.has_root_name() || a_dir.has_root_directory()) {
				return false;
			}
			// Any ".." is refused, even in a/../b, which would end up inside.
			for (const auto& part : a_dir) {
				if (part == "..") {
					return false;
				}
			}
			return true;
		}
	} // namespace

	std::vector<std::string> library_folders_in(std::string_view a_vdf)
	{
		std::vector<std::string> folders;
		const auto top = parse_key_values(a_vdf);
		if (!top) {
			return folders;
		}
		for (const auto& root : *top) {
			if (!root.block || !same_key(root.key, "libraryfolders")) {
				continue;
			}
			// Numbered items are libraries; the others (contentstatsid, ...) are Steam's bookkeeping.
			for (const auto& item : root.items) {
				if (!all_digits(item.key)) {
					continue;
				}
				// An item gives its folder in one of two forms: "1" "/mnt/games", or "1" { "path"
				// "/mnt/games" }. An item with neither leaves the pointer null and is passed over.
				const std::string* path = nullptr;
				if (!item.block) {
					path = &item.value;
				} else if (const auto* entry = item.find("path"); entry && !entry->block) {
					path = &entry->value;
				}
				if (path && !path->empty()) {
					folders.push_back(*path);
				}
			}
		}
		return folders;
	}

	std::string install_dir_in(std::string_view a_manifest)
	{
		const auto top = parse_key_values(a_manifest);
		if (!top) {
			return {};
		}
		for (const auto& root : *top) {
			if (root.block && same_key(root.key, "AppState")) {
				if (const auto* dir = root.find("installdir"); dir && !dir->block) {
					return dir->value;
				}
			}
		}
		return {};
	}

	SteamFound<std::filesystem::path> steam_libraries(const std::filesystem::path& a_root)
	{
		SteamFound<std::filesystem::path> libraries;
		// Added outside the cap, which counts listed entries only. The list may name the root
		// again; Search drops that repeat by identity.
		libraries.found.push_back(a_root);
		const auto list = read_text(a_root, "steamapps/libraryfolders.vdf", libraries.refused);
		const auto texts = library_folders_in(list);
		// The libraries taken, each once; past the cap an entry is only looked up, so that the set
		// stays as small as the cap however long the list.
		std::unordered_set<std::string_view> taken;
		for (const auto& text : texts) {
			if (taken.size() == libraries_per_file) {
				// A repeat of an entry already taken is not counted as skipped, since it was
				// looked at.
				libraries.skipped += taken.contains(text) ? 0 : 1;
				continue;
			}
			if (!taken.insert(text).second) {
				continue;
			}
			if (auto folder = path_from_utf8(text)) {
				libraries.found.push_back(std::move(*folder));
			} else {
				libraries.refused.push_back(
				    fmt::format("library \"{}\" in libraryfolders.vdf (not valid UTF-8)", visible_field(text)));
			}
		}
		return libraries;
	}

	SteamFound<SteamGame> steam_games_in(const std::filesystem::path& a_library)
	{
		SteamFound<SteamGame> games;
		// Asks for the manifest of each known app by name, so other games in the library cost
		// nothing.
		for (const auto app : REL::game::steam_apps) {
			const auto manifest = "steamapps/appmanifest_" + std::string{app} + ".acf";
			const auto dir = install_dir_in(read_text(a_library, manifest, games.refused));
			// Empty for a missing manifest, a malformed one and one without installdir alike; none
			// of these adds a line here.
			if (dir.empty()) {
				continue;
			}
			const auto relative = path_from_utf8(dir);
			if (!relative || !stays_in_common(*relative)) {
				games.refused.push_back(fmt::format("{} in {} (installdir \"{}\" {})", manifest,
				                                    visible_field(utf8(a_library)), visible_field(dir),
				                                    relative ? "leads out of steamapps/common" : "is not valid UTF-8"));
				continue;
			}
			const auto found = find_ignoring_case(a_library, "steamapps/common/" + dir);
			// When no such folder is found, the path is kept as the manifest spells it, and the
			// caller judges whether a game is there.
			games.found.push_back({found ? *found : a_library / "steamapps" / "common" / *relative, std::string{app}});
		}
		return games;
	}

	std::optional<std::filesystem::path> steamapps_holding(const std::filesystem::path& a_game)
	{
		auto game = a_game.lexically_normal();
		// A trailing separator leaves an empty file name: /s/steamapps/common/G/ is first cut to
		// /s/steamapps/common/G, so that its parent is common and not G.
		if (!game.has_filename()) {
			game = game.parent_path();
		}
		const auto common = game.parent_path();
		const auto steamapps = common.parent_path();
		// The parent of a file system root is the root itself; the first test rules that out. Only
		// names are compared, so the folders need not exist.
		if (common != game && same_ignoring_case(utf8(common.filename()), "common") &&
		    same_ignoring_case(utf8(steamapps.filename()), "steamapps")) {
			return steamapps;
		}
		return std::nullopt;
	}
} // namespace tcmwd::check
