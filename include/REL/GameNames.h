#pragma once

// The names the game goes by on disk: its executables, its folder under My Games, the script
// extender's files beside it and Steam's application numbers. The plugin and its checker both
// take them from here. Every name is plain ASCII.

#include <array>
#include <string_view>

namespace REL::game
{
	inline constexpr std::string_view se_executable = "SkyrimSE.exe";
	inline constexpr std::string_view vr_executable = "SkyrimVR.exe";

	// The executables the plugin looks for when SKSE_RUNTIME names none, in the order it tries them.
	inline constexpr std::array<std::string_view, 2> executables{vr_executable, se_executable};

	// The launcher Steam starts, which is not the game.
	inline constexpr std::string_view se_launcher = "SkyrimSELauncher.exe";

	// The game's folder under Documents\My Games: VR's is fixed; the other editions keep theirs in
	// the executable, and a GOG build names it so.
	inline constexpr std::string_view vr_log_folder = "Skyrim VR";
	inline constexpr std::string_view se_log_folder = "Skyrim Special Edition";
	inline constexpr std::string_view gog_log_folder = "Skyrim Special Edition GOG";

	// The script extender: the loader the player starts and the runtime library it loads, whose name
	// carries the game version (skse64_1_6_1170.dll).
	inline constexpr std::string_view se_extender_loader = "skse64_loader.exe";
	inline constexpr std::string_view vr_extender_loader = "sksevr_loader.exe";
	inline constexpr std::string_view se_extender_prefix = "skse64_";
	inline constexpr std::string_view vr_extender_prefix = "sksevr_";

	// Steam's application numbers, which also name the game's Proton prefix.
	inline constexpr std::string_view se_steam_app = "489830";
	inline constexpr std::string_view vr_steam_app = "611670";
	inline constexpr std::array<std::string_view, 2> steam_apps{se_steam_app, vr_steam_app};
} // namespace REL::game
