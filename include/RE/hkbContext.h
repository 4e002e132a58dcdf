#pragma once

#include <cstddef>

namespace RE
{
	struct hkbCharacter;
	struct hkbBehaviorGraph;

	// The behaviour context that the engine hands to Activate and to the hooked calls.
	struct hkbContext
	{
		hkbCharacter* character;
		hkbBehaviorGraph* behavior;
	};
	static_assert(offsetof(hkbContext, character) == 0x00);
	static_assert(offsetof(hkbContext, behavior) == 0x08);
} // namespace RE
