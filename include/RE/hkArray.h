#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace RE
{
	// The engine's growable array. The capacity shares its word with two flags that belong to the
	// storage, not to the elements, and that every reallocation carries over.
	template <class T> struct hkArray
	{
		static constexpr std::uint32_t kCapacityMask = 0x3FFFFFFF;
		static constexpr std::uint32_t kEngineFlag = 0x40000000;
		// The storage is not the array's own: it is never given back through the array.
		static constexpr std::uint32_t kDontDeallocate = 0x80000000;
		static constexpr std::uint32_t kFlagsMask = kEngineFlag | kDontDeallocate;

		[[nodiscard]] std::uint32_t flags_word() const noexcept { return static_cast<std::uint32_t>(capacityAndFlags); }
		[[nodiscard]] std::int32_t capacity() const noexcept
		{
			return static_cast<std::int32_t>(flags_word() & kCapacityMask);
		}
		[[nodiscard]] bool owns_storage() const noexcept { return (flags_word() & kDontDeallocate) == 0; }

		// The elements in use; empty when the engine left the array without storage, whatever size says.
		[[nodiscard]] std::span<T> items() const noexcept
		{
			if (data == nullptr || size <= 0) {
				return {};
			}
			return {data, static_cast<std::size_t>(size)};
		}

		T* data;
		std::int32_t size;
		std::int32_t capacityAndFlags;
	};
	static_assert(sizeof(hkArray<std::byte>) == 0x10);
	static_assert(offsetof(hkArray<std::byte>, data) == 0x00);
	static_assert(offsetof(hkArray<std::byte>, size) == 0x08);
	static_assert(offsetof(hkArray<std::byte>, capacityAndFlags) == 0x0C);
} // namespace RE
