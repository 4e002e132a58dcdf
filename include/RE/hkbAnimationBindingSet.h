#pragma once

#include <cstddef>
#include <cstdint>

#include "RE/hkArray.h"

namespace RE
{
	struct hkaAnimationBinding;
	struct hkbEventPayload;

	struct hkbBindingTrigger
	{
		float time;
		std::uint32_t pad04;
		// External: the graph's event id map turns it into an internal id.
		std::int32_t eventId;
		std::uint32_t pad0C;
		// The element holds one reference to its payload.
		hkbEventPayload* payload;
	};
	static_assert(sizeof(hkbBindingTrigger) == 0x18);
	static_assert(offsetof(hkbBindingTrigger, time) == 0x00);
	static_assert(offsetof(hkbBindingTrigger, pad04) == 0x04);
	static_assert(offsetof(hkbBindingTrigger, eventId) == 0x08);
	static_assert(offsetof(hkbBindingTrigger, payload) == 0x10);

	// A bound animation together with the triggers made from its annotations.
	struct hkbAnimationBindingWithTriggers
	{
		std::uint8_t pad00[0x10];
		hkaAnimationBinding* binding;
		hkArray<hkbBindingTrigger> triggers;
	};
	static_assert(offsetof(hkbAnimationBindingWithTriggers, binding) == 0x10);
	static_assert(offsetof(hkbAnimationBindingWithTriggers, triggers) == 0x18);
	static_assert(offsetof(hkbAnimationBindingWithTriggers, triggers) + offsetof(hkArray<hkbBindingTrigger>, size) ==
	              0x20);
	static_assert(offsetof(hkbAnimationBindingWithTriggers, triggers) +
	                  offsetof(hkArray<hkbBindingTrigger>, capacityAndFlags) ==
	              0x24);

	struct hkbAnimationBindingSet
	{
		std::uint8_t pad00[0x10];
		// A synchronized clip's binding index selects its entry.
		hkArray<hkbAnimationBindingWithTriggers*> bindings;
	};
	static_assert(offsetof(hkbAnimationBindingSet, bindings) == 0x10);
} // namespace RE
