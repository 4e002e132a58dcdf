/*
 * Describes event payloads as a reference-counted header, followed by a string slot in the form
 * that is read.
 */
#pragma once

#include <cstddef>

#include "RE/hkReferencedObject.h"
#include "RE/hkStringPtr.h"

namespace RE
{
	struct hkbEventPayload
	{
		hkReferencedObject header;
	};
	static_assert(sizeof(hkbEventPayload) == 0x10);

	// Every payload this system reads is read as one of these.
	struct hkbStringEventPayload
	{
		hkReferencedObject header;
		hkStringPtr text;
	};
	static_assert(sizeof(hkbStringEventPayload) == 0x18);
	static_assert(offsetof(hkbStringEventPayload, header) == 0x00);
	static_assert(offsetof(hkbStringEventPayload, text) == 0x10);

	// Null stays null. The caller must know that the payload carries a text, since that lies at
	// 0x10, just past the end of hkbEventPayload.
	[[nodiscard]] inline const hkbStringEventPayload* as_string_payload(const hkbEventPayload* a_payload) noexcept
	{
		return reinterpret_cast<const hkbStringEventPayload*>(a_payload);
	}
} // namespace RE
