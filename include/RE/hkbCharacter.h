#pragma once

#include <cstddef>
#include <cstdint>

namespace RE
{
	struct hkbCharacterSetup;
	struct hkbAnimationBindingSet;

	struct hkbCharacter
	{
		std::uint8_t pad00[0x50];
		hkbCharacterSetup* setup;
		std::uint8_t pad58[0x10];
		// When null, the set-up record's bindings stand in.
		hkbAnimationBindingSet* animationBindingSet;
	};
	static_assert(offsetof(hkbCharacter, setup) == 0x50);
	static_assert(offsetof(hkbCharacter, animationBindingSet) == 0x68);
	static_assert(sizeof(hkbCharacter) == 0x70);
} // namespace RE
