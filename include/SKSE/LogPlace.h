#pragma once

// Where the plugin's log lies: Documents\My Games\<game folder>\SKSE\<plugin>.log. The plugin puts
// its log there and the checker tells players where to find it; both take the place from here.

#include <filesystem>
#include <optional>
#include <string_view>

#include "REL/GameNames.h"
#include "REL/Version.h"

namespace SKSE::log
{
	// The game folder's name when the game does not give one of its own.
	inline constexpr std::string_view fallback_game_folder = REL::game::se_log_folder;

	// <a_documents>\My Games\<game folder>\SKSE, relative to the Documents folder when a_documents is
	// empty. The game folder is Skyrim VR's own under VR; under the other runtimes the name the game
	// gives it (a_named, as read from the game), or the fallback folder when it gives none.
	[[nodiscard]] std::filesystem::path log_folder_in(const std::filesystem::path& a_documents, REL::Runtime a_runtime,
	                                                  const std::optional<std::filesystem::path>& a_named);

	// The log file in that folder: <a_folder>\<a_plugin>.log.
	[[nodiscard]] std::filesystem::path log_file_in(const std::filesystem::path& a_folder, std::string_view a_plugin);
} // namespace SKSE::log
