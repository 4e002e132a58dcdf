#pragma once

#include <cstddef>
#include <cstdint>

namespace RE
{
	// The header of the engine's reference-counted objects. The count is the engine's to change:
	// this system only ever goes through AddReference and RemoveReference.
	struct hkReferencedObject
	{
		// What this system writes into the bookkeeping of an object that it creates itself.
		static constexpr std::uint16_t kMemSizeOfOwnObjects = 0xFFFF;

		const std::uintptr_t* classTable;
		std::uint16_t memSizeAndFlags;
		std::int16_t referenceCount;
		std::uint32_t pad0C;
	};
	static_assert(sizeof(hkReferencedObject) == 0x10);
	static_assert(offsetof(hkReferencedObject, classTable) == 0x00);
	static_assert(offsetof(hkReferencedObject, memSizeAndFlags) == 0x08);
	static_assert(offsetof(hkReferencedObject, referenceCount) == 0x0A);
	static_assert(offsetof(hkReferencedObject, pad0C) == 0x0C);
} // namespace RE
