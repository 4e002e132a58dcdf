#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "RE/BSPooledString.h"

namespace RE
{
	namespace detail
	{
		// The standard reflected CRC-32 table, as the engine builds it.
		inline constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320;

		[[nodiscard]] constexpr std::array<std::uint32_t, 256> make_crc32_table() noexcept
		{
			std::array<std::uint32_t, 256> table{};
			for (std::uint32_t i = 0; i < table.size(); ++i) {
				std::uint32_t value = i;
				for (int bit = 0; bit < 8; ++bit) {
					value = (value & 1) ? (value >> 1) ^ kCrc32Polynomial : value >> 1;
				}
				table[i] = value;
			}
			return table;
		}

		inline constexpr auto kCrc32Table = make_crc32_table();
		static_assert(kCrc32Table[1] == 0x77073096);
	} // namespace detail

	// The engine hashes a pooled key by its address, byte by byte from the least significant one,
	// with neither an initial nor a final inversion. A map built by the engine is only found again
	// with exactly this hash.
	[[nodiscard]] constexpr std::uint32_t hash_pooled_key(std::uintptr_t a_address) noexcept
	{
		std::uint32_t crc = 0;
		for (std::size_t i = 0; i < sizeof(std::uint64_t); ++i) {
			const auto byte = static_cast<std::uint32_t>((static_cast<std::uint64_t>(a_address) >> (8 * i)) & 0xFF);
			crc = (crc >> 8) ^ detail::kCrc32Table[(crc ^ byte) & 0xFF];
		}
		return crc;
	}

	// The engine's scatter table keyed by pooled strings, here with 32-bit values. Colliding keys are
	// chained through slots of the same table; a free slot has no successor at all.
	struct BSStringHashMap
	{
		struct entry_t
		{
			BSPooledString key;
			std::uint32_t value;
			std::uint32_t pad0C;
			entry_t* next;
		};

		[[nodiscard]] bool is_empty() const noexcept { return capacity == freeCount; }

		// One past the last slot: what a lookup that finds nothing yields.
		[[nodiscard]] const entry_t* end() const noexcept { return entries ? entries + capacity : nullptr; }

		[[nodiscard]] const entry_t* find(const BSPooledString& a_key) const noexcept
		{
			// A table without slots would make the index mask meaningless.
			if (is_empty() || capacity == 0 || entries == nullptr) {
				return end();
			}
			const auto hash = hash_pooled_key(reinterpret_cast<std::uintptr_t>(a_key.data));
			const entry_t* entry = entries + (hash & (capacity - 1));
			if (entry->next == nullptr) {
				return end();
			}
			// No chain can be longer than the table; a longer walk means the chain loops.
			for (std::uint32_t walked = 0; walked < capacity; ++walked) {
				if (entry->key == a_key) {
					return entry;
				}
				entry = entry->next;
				if (entry == sentinel || entry == nullptr) {
					break;
				}
			}
			return end();
		}

		std::uint8_t pad00[0xC];
		std::uint32_t capacity;
		std::uint32_t freeCount;
		std::uint32_t pad14;
		entry_t* sentinel;
		std::uint64_t pad20;
		entry_t* entries;
	};
	static_assert(sizeof(BSStringHashMap::entry_t) == 0x18);
	static_assert(offsetof(BSStringHashMap::entry_t, key) == 0x00);
	static_assert(offsetof(BSStringHashMap::entry_t, value) == 0x08);
	static_assert(offsetof(BSStringHashMap::entry_t, next) == 0x10);
	static_assert(sizeof(BSStringHashMap) == 0x30);
	static_assert(offsetof(BSStringHashMap, capacity) == 0x0C);
	static_assert(offsetof(BSStringHashMap, freeCount) == 0x10);
	static_assert(offsetof(BSStringHashMap, sentinel) == 0x18);
	static_assert(offsetof(BSStringHashMap, entries) == 0x28);
} // namespace RE
