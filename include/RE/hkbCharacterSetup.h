/*
 * Maps one pointer of the set-up record, the fallback for a character without its own binding set.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace RE
{
	struct hkbAnimationBindingSet;

	struct hkbCharacterSetup
	{
		std::uint8_t pad00[0x38];
		hkbAnimationBindingSet* animationBindingSet;
	};
	static_assert(offsetof(hkbCharacterSetup, animationBindingSet) == 0x38);
} // namespace RE
