/*
 * Maps the clip generator and the trigger arrays it points to. A clip reaches its triggers through
 * a reference-counted object that wraps the array, so the elements lie two pointers away from the
 * clip.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "RE/hkArray.h"
#include "RE/hkReferencedObject.h"
#include "RE/hkStringPtr.h"

namespace RE
{
	struct hkbEventPayload;

	// The fields up to the payload sit where hkbBindingTrigger has them, but an element here is
	// 0x20 bytes wide instead of 0x18, so the two arrays cannot be copied into each other as one
	// block.
	struct hkbClipTrigger
	{
		float localTime;
		std::uint32_t pad04;
		std::int32_t eventId;
		std::uint32_t pad0C;
		hkbEventPayload* payload;
		std::uint16_t pad18;
		std::uint8_t fixUpExempt;
		std::uint8_t pad1B[5];
	};
	static_assert(sizeof(hkbClipTrigger) == 0x20);
	static_assert(offsetof(hkbClipTrigger, localTime) == 0x00);
	static_assert(offsetof(hkbClipTrigger, eventId) == 0x08);
	static_assert(offsetof(hkbClipTrigger, payload) == 0x10);
	static_assert(offsetof(hkbClipTrigger, fixUpExempt) == 0x1A);

	struct hkbClipTriggerArray
	{
		hkReferencedObject header;
		hkArray<hkbClipTrigger> triggers;
	};
	static_assert(offsetof(hkbClipTriggerArray, triggers) == 0x10);
	static_assert(offsetof(hkbClipTriggerArray, triggers) + offsetof(hkArray<hkbClipTrigger>, size) == 0x18);
	static_assert(offsetof(hkbClipTriggerArray, triggers) + offsetof(hkArray<hkbClipTrigger>, capacityAndFlags) ==
	              0x1C);

	struct hkbClipGenerator
	{
		// A clip whose user word holds this value is not the fix-up's to touch.
		static constexpr std::uint64_t kUserWordNoFixUp = 8;

		std::uint8_t pad00[0x30];
		std::uint64_t userWord;
		std::uint8_t pad38[0x10];
		hkStringPtr clipName;
		hkbClipTriggerArray* triggers;
		// The pointer before it ends at 0x58, and 0x38 bytes more reach 0x90.
		std::uint8_t pad58[0x38];
		hkbClipTriggerArray* originalTriggers;
	};
	static_assert(offsetof(hkbClipGenerator, userWord) == 0x30);
	static_assert(offsetof(hkbClipGenerator, clipName) == 0x48);
	static_assert(offsetof(hkbClipGenerator, triggers) == 0x50);
	static_assert(offsetof(hkbClipGenerator, originalTriggers) == 0x90);
} // namespace RE
