/*
 * Lays out the engine's project data just far enough to reach its event-name map.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "RE/BSStringHashMap.h"

namespace RE
{
	struct BSAnimationProjectData
	{
		std::uint8_t pad00[0xA0];
		BSStringHashMap eventNameToExternalId;
	};
	static_assert(offsetof(BSAnimationProjectData, eventNameToExternalId) == 0xA0);
} // namespace RE
