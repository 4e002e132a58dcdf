#pragma once

// A Mod Organizer profile's modlist.txt: one mod per line, "+" enabled, "-" disabled, "*" an
// entry the manager does not keep in its mods folder (the game's DLC, Creation Club files); names
// ending in "_separator" only divide the list. The first mod line has the highest priority (the
// file is the manager's left pane read from the bottom up); "#" lines are comments.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	// More mods than any list holds; the lines past it are not read.
	inline constexpr std::size_t mod_list_limit = 10000;

	enum class ModState
	{
		enabled,
		disabled,
		unmanaged,
	};

	struct ModListEntry
	{
		std::string name;
		ModState state{ModState::enabled};
	};

	struct ModList
	{
		std::vector<ModListEntry> mods;   // highest priority first; separators left out
		std::vector<std::string> refused; // names that cannot be a folder in the mods folder
		bool cut_short{false};
	};

	[[nodiscard]] ModList mod_list_in(std::string_view a_text);
} // namespace tcmwd::check
