#pragma once

// Games installed by Steam: every Steam root is a library, more libraries are listed in its
// steamapps/libraryfolders.vdf, and a library holds a game when its steamapps folder has the
// game's application manifest, which names the game's folder under steamapps/common.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	// Steam's application numbers of the games the plugin runs in.
	inline constexpr std::string_view special_edition_app = "489830";
	inline constexpr std::string_view vr_app = "611670";

	// The library folders a libraryfolders.vdf lists, in its order, in either of its forms: the old
	// one ("1" "D:\\SteamLibrary") and the new one ("1" { "path" "D:\\SteamLibrary" ... }).
	[[nodiscard]] std::vector<std::filesystem::path> library_folders_in(std::string_view a_vdf);

	// The installdir an application manifest names; empty when it names none.
	[[nodiscard]] std::string install_dir_in(std::string_view a_manifest);

	// The root itself, then the libraries its libraryfolders.vdf lists.
	[[nodiscard]] std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& a_root);

	struct SteamGame
	{
		std::filesystem::path folder;
		std::string app;
	};

	// The game folders the library's manifests name (whether they hold a game is the caller's to judge).
	[[nodiscard]] std::vector<SteamGame> steam_games_in(const std::filesystem::path& a_library);
} // namespace tcmwd::check
