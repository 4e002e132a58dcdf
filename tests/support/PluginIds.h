#pragma once

// The ids the plugin resolves, as the tests name them; the table itself is the product's.

#include <cstdint>

#include "Hooks/PluginIds.h"

namespace tcmwd::test
{
	using Hooks::plugin_ids;
	using Hooks::PluginId;

	// The one id the Anniversary Edition 1.6.1170 library lacks: the game's own folder name.
	inline constexpr std::uint64_t ae_1170_missing_id = Hooks::ids::log_folder_name.ae;
} // namespace tcmwd::test
