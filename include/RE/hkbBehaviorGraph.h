#pragma once

#include <cstddef>
#include <cstdint>

#include "RE/hkArray.h"
#include "RE/hkStringPtr.h"

namespace RE
{
	// The graph's event names, indexed by internal event id.
	struct hkbBehaviorGraphStringData
	{
		std::uint8_t pad00[0x10];
		hkArray<hkStringPtr> eventNames;
	};
	static_assert(offsetof(hkbBehaviorGraphStringData, eventNames) == 0x10);
	static_assert(offsetof(hkbBehaviorGraphStringData, eventNames) + offsetof(hkArray<hkStringPtr>, size) == 0x18);

	struct hkbBehaviorGraphData
	{
		std::uint8_t pad00[0x78];
		hkbBehaviorGraphStringData* stringData;
	};
	static_assert(offsetof(hkbBehaviorGraphData, stringData) == 0x78);

	// The engine's map from external event ids to this graph's internal ones. Its inside is the
	// engine's: only its address goes to GetInternalEventId, keyed by the external id plus one.
	struct hkbEventIdMap
	{
		std::uint8_t pad00[0x20];
		std::byte externalToInternal[0x10];
	};
	static_assert(offsetof(hkbEventIdMap, externalToInternal) == 0x20);

	struct hkbBehaviorGraph
	{
		std::uint8_t pad00[0x88];
		hkbBehaviorGraphData* data;
		std::uint8_t pad90[0x28];
		hkbEventIdMap* eventIdMap;
	};
	static_assert(offsetof(hkbBehaviorGraph, data) == 0x88);
	static_assert(offsetof(hkbBehaviorGraph, eventIdMap) == 0xB8);
} // namespace RE
