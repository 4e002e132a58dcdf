#pragma once

// The views of the folders one check looks into, each made on first use and kept for the rest of
// the check: every step that looks into a folder shares its one listing, and a name in it, in any
// letter case, is looked up there. Folders are named relative to the game folder, components
// separated by '/', in any letter case ("Data/SKSE/Plugins"); each component is found in the view
// of the folder above it. make_view decides what a folder's view is: the real folder here, and a
// mod manager's overlay where one lays folders over Data.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/FolderView.h"

namespace tcmwd::check
{
	class Listings
	{
	public:
		explicit Listings(std::filesystem::path a_gameFolder);
		Listings(const Listings&) = delete;
		Listings& operator=(const Listings&) = delete;
		virtual ~Listings() = default;

		[[nodiscard]] const std::filesystem::path& game_folder() const noexcept { return _gameFolder; }

		// The view of the folder; "" is the game folder. A folder that is not there has an absent view.
		[[nodiscard]] const FolderView& folder(std::string_view a_relative);

		// The file or folder of that relative path, each component found in its folder's view.
		[[nodiscard]] std::optional<ListedEntry> find(std::string_view a_relative);

		// The same, its path only.
		[[nodiscard]] std::optional<std::filesystem::path> find_path(std::string_view a_relative);

	protected:
		// The view of a folder: a_relative its name as found ("" the game folder), a_path where it is,
		// absent when it is not there.
		[[nodiscard]] virtual std::unique_ptr<FolderView> make_view(const std::string& a_relative,
		                                                            const std::optional<std::filesystem::path>& a_path);

	private:
		[[nodiscard]] const FolderView& view(const std::string& a_key,
		                                     const std::optional<std::filesystem::path>& a_path);

		std::filesystem::path _gameFolder;
		// By the folder's name as found: the spelling on disk, so that two folders that differ in
		// letter case only (possible on Linux) keep views of their own.
		std::map<std::string, std::unique_ptr<FolderView>, std::less<>> _views;
	};
} // namespace tcmwd::check
