#pragma once

// Vortex's marks on the folders it keeps: its staging folder (the mods as it unpacked them) holds
// __vortex_staging_folder; a game folder or Data it deploys into holds __folder_managed_by_vortex,
// and Data/vortex.deployment.json lists the files it deployed there.

#include <filesystem>
#include <optional>
#include <string>

namespace tcmwd::check
{
	inline constexpr std::string_view vortex_name = "Vortex";

	// The staging folder that a_folder is or lies in (a mod in it, down to the mod's SKSE/Plugins),
	// judged by the path as given.
	[[nodiscard]] std::optional<std::filesystem::path> vortex_staging_around(const std::filesystem::path& a_folder);

	// Which of Vortex's marks the game folder or its Data holds ("Data/vortex.deployment.json"),
	// relative to the game folder; absent when Vortex does not deploy there.
	[[nodiscard]] std::optional<std::string> vortex_deployment_mark(const std::filesystem::path& a_game);
} // namespace tcmwd::check
