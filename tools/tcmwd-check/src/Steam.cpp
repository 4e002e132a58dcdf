/*
 * Finds installed games from Steam's own text files: the library list under a Steam root, and one
 * manifest per app in each library. steam_libraries gives the folders, and steam_games_in is then
 * asked about one of them at a time. A file that is missing, too large or unreadable becomes empty
 * text and so yields no folder or game; no error is reported.
 */
#include "Steam.h"

#include <array>

#include "Files.h"
#include "KeyValues.h"
#include "REL/FileContents.h"

namespace tcmwd::check
{
	namespace
	{
		// Larger than any list or manifest Steam writes; a bigger file is no such file.
		constexpr std::size_t text_file_limit = 16 * 1024 * 1024;

		constexpr std::array<std::string_view, 2> game_apps{special_edition_app, vr_app};

		[[nodiscard]] std::filesystem::path from_utf8(const std::string& a_text)
		{
			return std::filesystem::path{std::u8string{a_text.begin(), a_text.end()}};
		}

		[[nodiscard]] bool all_digits(std::string_view a_text) noexcept
		{
			// The empty test is needed because the search finds no wrong character in an empty key
			// either.
			return !a_text.empty() && a_text.find_first_not_of("0123456789") == std::string_view::npos;
		}

		[[nodiscard]] std::string read_text(const std::filesystem::path& a_folder, std::string_view a_relative)
		{
			const auto file = find_ignoring_case(a_folder, a_relative);
			if (!file) {
				return {};
			}
			std::error_code error;
			// The size is asked before reading, so an oversized file is never loaded.
			if (!std::filesystem::is_regular_file(*file, error) ||
			    std::filesystem::file_size(*file, error) > text_file_limit || error) {
				return {};
			}
			const auto content = REL::read_whole_file(*file);
			if (content.status != REL::FileStatus::ok) {
				return {};
			}
			return std::string{content.text()};
		}
	} // namespace

	std::vector<std::filesystem::path> library_folders_in(std::string_view a_vdf)
	{
		std::vector<std::filesystem::path> folders;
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
				const std::string* path = nullptr;
				// An item is either the path itself or a block with a "path" entry. One with
				// neither leaves the pointer null and is skipped.
				if (!item.block) {
					path = &item.value;
				} else if (const auto* entry = item.find("path"); entry && !entry->block) {
					path = &entry->value;
				}
				if (path && !path->empty()) {
					folders.push_back(from_utf8(*path));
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

	std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& a_root)
	{
		// The root is a library itself and comes first even when the list cannot be read. If the
		// list names it too, it appears twice.
		std::vector<std::filesystem::path> libraries{a_root};
		for (auto& folder : library_folders_in(read_text(a_root, "steamapps/libraryfolders.vdf"))) {
			libraries.push_back(std::move(folder));
		}
		return libraries;
	}

	std::vector<SteamGame> steam_games_in(const std::filesystem::path& a_library)
	{
		std::vector<SteamGame> games;
		for (const auto app : game_apps) {
			const auto dir = install_dir_in(read_text(a_library, "steamapps/appmanifest_" + std::string{app} + ".acf"));
			// No manifest, or one without an install directory, means the app is not in this
			// library.
			if (dir.empty()) {
				continue;
			}
			const auto found = find_ignoring_case(a_library, "steamapps/common/" + dir);
			// A game whose folder is not on disk is still returned, with the path the manifest
			// leads to.
			games.push_back({found ? *found : a_library / "steamapps" / "common" / from_utf8(dir), std::string{app}});
		}
		return games;
	}
} // namespace tcmwd::check
