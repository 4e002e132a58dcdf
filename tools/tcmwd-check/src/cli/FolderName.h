#pragma once

// A folder as a player names it, made plain before anything is judged: tab completion adds a
// trailing separator, a .bat quotes "common\", a player types "." or "..". The plain form is
// lexically normal and has no trailing separator, except a root keeps its own ("/", "C:\",
// "\\server\share\"). It is never made canonical: that would resolve links and walk up from a
// link's target, not from where the player stands. A "\\?\" name is the player's exact wish and
// is left as given.
//
// Windows has roots that the standard library's Windows port does not know: "\\?\C:\",
// "\\?\UNC\server\share\", "\\.\C:\" and "\\server\share\" are absolute as they are, and a walk up
// from a folder inside one stops there. The checker finds these roots itself.

#include <filesystem>
#include <optional>

namespace tcmwd::check
{
	[[nodiscard]] std::filesystem::path plain_folder(const std::filesystem::path& a_named);

	// Whether a_path names a folder from a root of its own, whatever the current folder.
	[[nodiscard]] bool is_absolute_name(const std::filesystem::path& a_path);

	// a_path from its root, plain: as it is when it is absolute, otherwise from the folder the player
	// came through (absolute_as_came). a_path itself when that folder cannot be known.
	[[nodiscard]] std::filesystem::path absolute_folder(const std::filesystem::path& a_path);

	// The folder that holds a_path (a plain name), found lexically; absent at a root.
	[[nodiscard]] std::optional<std::filesystem::path> folder_above(const std::filesystem::path& a_path);
} // namespace tcmwd::check
