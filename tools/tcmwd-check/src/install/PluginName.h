#pragma once

// The plugin's name, as its files are named: the project's, given to the checker's sources alone.

#include <string_view>

namespace tcmwd::check
{
	inline constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;
} // namespace tcmwd::check
