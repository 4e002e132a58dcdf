#pragma once

// Games installed by Steam: every Steam root is a library, more libraries are listed in its
// steamapps/libraryfolders.vdf, and a library holds a game when its steamapps folder has the
// game's application manifest, which names the game's folder under steamapps/common.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	// The library folders a libraryfolders.vdf lists, in its order, as it writes them (UTF-8), in
	// either of its forms: the old one ("1" "D:\\SteamLibrary") and the new one
	// ("1" { "path" "D:\\SteamLibrary" ... }).
	[[nodiscard]] std::vector<std::string> library_folders_in(std::string_view a_vdf);

	// The installdir an application manifest names; empty when it names none.
	[[nodiscard]] std::string install_dir_in(std::string_view a_manifest);

	// What a Steam file led to, and a line for each thing that could not be used, for "looked".
	template <class T> struct SteamFound
	{
		std::vector<T> found;
		std::vector<std::string> refused;
		std::size_t skipped{0}; // entries beyond the limit (other than the libraries taken), not looked at
	};

	// A computer has a library per drive or so; a list of more is a damaged or made-up file, and
	// each library costs a look at the disk.
	inline constexpr std::size_t libraries_per_file = 256;

	// The root itself, then the libraries its libraryfolders.vdf lists, each text once, at most
	// libraries_per_file of them.
	[[nodiscard]] SteamFound<std::filesystem::path> steam_libraries(const std::filesystem::path& a_root);

	struct SteamGame
	{
		std::filesystem::path folder;
		std::string app;
	};

	// The steamapps folder a game folder lies in (steamapps/common/<game>, any letter case), judged by
	// the path as given, never its resolved target; absent outside a Steam library.
	[[nodiscard]] std::optional<std::filesystem::path> steamapps_holding(const std::filesystem::path& a_game);

	// The game folders the library's manifests name (whether they hold a game is the caller's to
	// judge). An installdir that leaves steamapps/common (absolute, or holding "..") is refused.
	[[nodiscard]] SteamFound<SteamGame> steam_games_in(const std::filesystem::path& a_library);
} // namespace tcmwd::check
