#pragma once

// Growth of an engine array of binding triggers, with storage from ContainerHeapAllocator.

#include <cstdint>

#include "RE/hkArray.h"
#include "RE/hkbAnimationBindingSet.h"

namespace Hooks::BindingTriggerArray
{
	using Array = RE::hkArray<RE::hkbBindingTrigger>;

	// The capacity that an append to a full array of a_size elements asks for.
	[[nodiscard]] std::int32_t GrownCapacity(std::int32_t a_size) noexcept;

	// False, with the array unchanged, when the allocator gives no storage or too little.
	[[nodiscard]] bool Reserve(Array& a_array, std::int32_t a_count) noexcept;

	// The new element takes its own reference to a_payload. False, with the array unchanged and no
	// reference taken, when there is no room and none can be had.
	[[nodiscard]] bool Append(Array& a_array, float a_time, std::int32_t a_eventId,
	                          RE::hkbEventPayload* a_payload) noexcept;
} // namespace Hooks::BindingTriggerArray
