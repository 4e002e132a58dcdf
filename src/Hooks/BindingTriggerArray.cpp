/*
 * Appends triggers to an engine-owned array whose storage comes from the engine's allocator.
 * Append asks GrownCapacity for the next capacity when no slot is left and has Reserve move the
 * elements there, then fills the slot and takes a reference on its payload. Failures are reported
 * as false, with the array's elements, size and storage unchanged.
 */
#include "Hooks/BindingTriggerArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Hooks/EngineMemory.h"
#include "Hooks/EngineServices.h"
#include "RE/hkbEventPayload.h"

namespace Hooks::BindingTriggerArray
{
	namespace
	{
		constexpr std::int64_t kElementBytes = sizeof(RE::hkbBindingTrigger);
		constexpr float kGrowthFactor = 1.5f;

		// Lengths travel to the allocator as i32.
		[[nodiscard]] bool BytesFit(std::int64_t a_count) noexcept
		{
			// The count is 64-bit, so the product is formed without i32 overflow before it is
			// compared.
			return a_count >= 0 && a_count * kElementBytes <= std::numeric_limits<std::int32_t>::max();
		}
	} // namespace

	std::int32_t GrownCapacity(std::int32_t a_size) noexcept
	{
		// Growth by a factor cannot leave zero, so an empty array starts at 1; from there full
		// arrays grow 1, 2, 3, 5, 8.
		if (a_size <= 0) {
			return 1;
		}
		// The engine computes the growth in single precision; so must we, to reach the same capacities.
		const float grown = std::ceil(static_cast<float>(a_size) * kGrowthFactor);
		// Checked while still a float, because converting a value beyond the i32 range is
		// undefined.
		if (grown >= static_cast<float>(Array::kCapacityMask)) {
			return static_cast<std::int32_t>(Array::kCapacityMask);
		}
		return static_cast<std::int32_t>(grown);
	}

	bool Reserve(Array& a_array, std::int32_t a_count) noexcept
	{
		if (a_count <= a_array.capacity()) {
			return true;
		}
		if (a_count > static_cast<std::int32_t>(Array::kCapacityMask) || !BytesFit(a_count)) {
			return false;
		}

		const auto wanted = static_cast<std::int32_t>(a_count * kElementBytes);
		std::int32_t given = wanted;
		void* storage = EngineMemory::AllocateBuffer(given);
		if (storage == nullptr) {
			return false;
		}
		// The allocator reports the length it gave through the same variable; a shorter block goes
		// back with that length.
		if (given < wanted) {
			EngineMemory::FreeBuffer(storage, given);
			return false;
		}
		std::memset(storage, 0, static_cast<std::size_t>(given));

		if (a_array.data != nullptr) {
			// A negative size counts as no elements; slots past the copied ones stay zero.
			const auto kept = std::min(std::max(a_array.size, 0), a_count);
			std::memcpy(storage, a_array.data, static_cast<std::size_t>(kept * kElementBytes));
			if (a_array.owns_storage()) {
				// Reserve is reached when the array is full, so this is also its size in bytes.
				EngineMemory::FreeBuffer(a_array.data, static_cast<std::int32_t>(a_array.capacity() * kElementBytes));
			}
		}

		a_array.data = static_cast<RE::hkbBindingTrigger*>(storage);
		// Only the capacity bits change; the flags carry over.
		a_array.capacityAndFlags = static_cast<std::int32_t>(
		    (a_array.flags_word() & Array::kFlagsMask) | (static_cast<std::uint32_t>(a_count) & Array::kCapacityMask));
		return true;
	}

	bool Append(Array& a_array, float a_time, std::int32_t a_eventId, RE::hkbEventPayload* a_payload) noexcept
	{
		if (a_array.size < 0) {
			return false;
		}
		// Resolved before anything changes, so a payload that cannot be referenced leaves the
		// array untouched.
		const auto addReference = ResolveFunction<Engine::AddReference_t>(Service::AddReference);
		if (a_payload != nullptr && addReference == nullptr) {
			return false;
		}
		if (a_array.size >= a_array.capacity() || a_array.data == nullptr) {
			if (!Reserve(a_array, GrownCapacity(a_array.size)) || a_array.data == nullptr) {
				return false;
			}
		}

		// The slot is a new element: whatever it held before is no live payload.
		auto& element = a_array.data[a_array.size];
		++a_array.size;
		element.time = a_time;
		element.pad04 = 0;
		element.eventId = a_eventId;
		element.payload = a_payload;
		// This reference belongs to the element; the caller still has to drop its own.
		if (a_payload != nullptr) {
			addReference(&a_payload->header);
		}
		return true;
	}
} // namespace Hooks::BindingTriggerArray
