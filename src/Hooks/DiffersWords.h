#pragma once

// Why a patch is left alone, in the words the plugin's log and the checker's report share: the
// checker says beforehand what the log will say.

#include <string_view>

namespace Hooks
{
	inline constexpr std::string_view kCodeDiffers =
	    "this game version's code differs from what the plugin was made for";
	inline constexpr std::string_view kTableDiffers =
	    "this game version's class table differs from what the plugin was made for";
} // namespace Hooks
