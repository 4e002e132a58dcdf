#pragma once

// Files of a game folder, found as the game finds them: on Windows the file system ignores letter
// case, and so does the compatibility layer that runs the game on Linux, so a folder named
// "data/skse/plugins" serves as well as "Data/SKSE/Plugins".

#include <filesystem>
#include <optional>
#include <string_view>

namespace tcmwd::check
{
	// The existing file or folder under a_folder whose relative path (components separated by '/')
	// matches a_relative without regard to ASCII letter case; an exact match is preferred.
	[[nodiscard]] std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path& a_folder,
	                                                                      std::string_view a_relative);
} // namespace tcmwd::check
