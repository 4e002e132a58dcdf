#pragma once

#include <cstddef>
#include <cstdint>

#include "RE/hkStringPtr.h"

namespace RE
{
	struct hkbClipGenerator;
	struct hkbContext;

	struct BSSynchronizedClipGenerator
	{
		// The class-table entry of Activate, counted from 0.
		static constexpr std::size_t kActivateSlot = 4;
		using Activate_t = void(BSSynchronizedClipGenerator*, const hkbContext&);

		// What a clip's event names begin with when its prefix has no text.
		static constexpr const char* kDefaultPrefix = "NPC";

		const std::uintptr_t* classTable;
		std::uint8_t pad08[0x48];
		hkbClipGenerator* clipGenerator;
		hkStringPtr prefix;
		std::uint8_t pad60[0xC8];
		std::uint16_t animationBindingIndex;
		std::uint8_t pad12A[0x6];
	};
	static_assert(offsetof(BSSynchronizedClipGenerator, classTable) == 0x00);
	static_assert(offsetof(BSSynchronizedClipGenerator, clipGenerator) == 0x50);
	static_assert(offsetof(BSSynchronizedClipGenerator, prefix) == 0x58);
	static_assert(offsetof(BSSynchronizedClipGenerator, animationBindingIndex) == 0x128);
} // namespace RE
