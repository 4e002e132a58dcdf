#pragma once

// A wine or Proton prefix: the folder that holds drive_c (Proton's is the pfx folder of the game's
// compatdata). Its Windows users are looked up in drive_c/users, never assumed, and a Windows path
// of a program that runs in it (C:\..., Z:\...) is mapped through its dosdevices/<letter>: links.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tcmwd::check
{
	// The prefix a_path lies in (a_path itself, or a folder above it holding drive_c, or whose
	// drive_c is a folder on the way); judged by the path as given, never its resolved target.
	[[nodiscard]] std::optional<std::filesystem::path> prefix_around(const std::filesystem::path& a_path);

	// The prefix that a launcher's prefix setting names: the folder itself when it holds drive_c,
	// or its pfx folder (Proton's layout inside a folder named as the prefix); absent otherwise.
	[[nodiscard]] std::optional<std::filesystem::path> prefix_in(const std::filesystem::path& a_folder);

	// The Windows user's folder in the prefix, drive_c/users/<user>, as it is there: Proton's
	// steamuser, else the Linux user's name (a_user), else deck, else the only one. Public and
	// Default are no user's. Absent when the prefix holds no user.
	[[nodiscard]] std::optional<std::filesystem::path> windows_user_folder(const std::filesystem::path& a_prefix,
	                                                                       std::string_view a_user);

	// The place a Windows path (C:\Games\..., C:/Games/...) has in the prefix: through
	// dosdevices/<letter>: (a link wine makes, followed as found), else drive_c for C:. Absent for
	// a path without a drive letter or a letter the prefix does not have.
	[[nodiscard]] std::optional<std::filesystem::path> path_in_prefix(const std::filesystem::path& a_prefix,
	                                                                  std::string_view a_windowsPath);

	// Whether the text is a Windows path with a drive letter (C:\ or C:/).
	[[nodiscard]] bool is_windows_drive_path(std::string_view a_text) noexcept;
} // namespace tcmwd::check
