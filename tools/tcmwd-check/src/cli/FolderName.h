#pragma once

// A folder as a player names it, made plain before anything is judged: tab completion adds a
// trailing separator, a .bat quotes "common\", a player types "." or "..". The plain form is
// lexically normal and has no trailing separator, except a root keeps its own ("/", "C:\",
// "\\server\share\"). It is never made canonical: that would resolve links and walk up from a
// link's target, not from where the player stands. A "\\?\" name is the player's exact wish and
// is left as given.

#include <filesystem>

namespace tcmwd::check
{
	[[nodiscard]] std::filesystem::path plain_folder(const std::filesystem::path& a_named);
} // namespace tcmwd::check
