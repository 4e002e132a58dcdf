#pragma once

// Files of a game folder, found as the game finds them: on Windows the file system ignores letter
// case, and so does the compatibility layer that runs the game on Linux, so a folder named
// "data/skse/plugins" serves as well as "Data/SKSE/Plugins".
//
// Also the one conversion between paths and the UTF-8 text of the report. A Linux name is bytes
// and a Windows name UTF-16 units; neither need be valid text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	// The existing file or folder under a_folder whose relative path (components separated by '/')
	// matches a_relative without regard to ASCII letter case; an exact match is preferred.
	[[nodiscard]] std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path& a_folder,
	                                                                      std::string_view a_relative);

	// Whether two names are the same but for ASCII letter case, as the game's file system sees it.
	[[nodiscard]] bool same_ignoring_case(std::string_view a_lhs, std::string_view a_rhs) noexcept;

	// Whether a name read from a file can be one file's or folder's name right inside a folder: not
	// empty, no separator or drive colon, not "." or "..".
	[[nodiscard]] bool is_plain_folder_name(std::string_view a_name) noexcept;

	// Whether a file name is one of the game's executables (SkyrimSE.exe, SkyrimVR.exe), in any case.
	[[nodiscard]] bool is_game_executable_name(std::string_view a_name) noexcept;

	// The path's text for the report. On Linux its bytes as they are; on Windows its UTF-16 units
	// in UTF-8, an unpaired surrogate as U+FFFD. Never throws.
	[[nodiscard]] std::string utf8(const std::filesystem::path& a_path);

	// The path that a UTF-8 text names; absent on Windows when the text is not valid UTF-8 (on Linux
	// any bytes name a file).
	[[nodiscard]] std::optional<std::filesystem::path> path_from_utf8(std::string_view a_text);

	// Whether the path's name is valid text: UTF-8 on Linux, paired surrogates on Windows.
	[[nodiscard]] bool is_valid_text(const std::filesystem::path& a_path);

	// The name as the system holds it, in lowercase hex: its bytes on Linux, its UTF-16 units on
	// Windows (four digits each).
	[[nodiscard]] std::string raw_hex(const std::filesystem::path& a_path);

	// Whether the bytes are valid UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
	[[nodiscard]] bool is_valid_utf8(std::string_view a_text) noexcept;
} // namespace tcmwd::check
