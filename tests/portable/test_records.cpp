/*
 * Checks the engine-shaped records that the trigger repair reads: tagged string pointers, pooled
 * strings, the name map and the way from a character to its project data. SimEngine supplies the
 * pooled strings, and the hash is compared with a slow reference written out here. The map tests
 * group keys by home slot first, because collisions depend on the addresses the pool happens to
 * give. They then let BuildNameMap fill the slots, or set the map's fields by hand, and look at
 * what find returns.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RE/BSAnimationGraph.h"
#include "RE/BSPooledString.h"
#include "RE/BSStringHashMap.h"
#include "RE/hkStringPtr.h"
#include "SimClipRecords.h"
#include "SimEngine.h"

namespace
{
	using Entry = RE::BSStringHashMap::entry_t;

	// The CRC as the engine defines it, bit by bit, without any table.
	std::uint32_t BitwiseHash(std::uint64_t a_address)
	{
		// Starting at zero and returning without a final inversion differs from the common CRC-32.
		// It is why address 0 hashes to 0, since eight zero bytes never change a zero remainder.
		std::uint32_t crc = 0;
		for (int i = 0; i < 8; ++i) {
			// The address goes in lowest byte first, eight bytes in all.
			crc ^= static_cast<std::uint32_t>((a_address >> (8 * i)) & 0xFF);
			for (int bit = 0; bit < 8; ++bit) {
				// The low bit decides before the shift drops it; this is the reflected form, which
				// works towards the right.
				crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
			}
		}
		return crc;
	}

	// The mask replaces a modulo and is right only for a power of two: with a capacity of 8 it
	// keeps the low three bits of the hash.
	std::uint32_t Home(const RE::BSPooledString& a_key, std::uint32_t a_capacity)
	{
		return RE::hash_pooled_key(reinterpret_cast<std::uintptr_t>(a_key.data)) & (a_capacity - 1);
	}

	class NameMap : public ::testing::Test
	{
	protected:
		static constexpr std::uint32_t kCapacity = 8;

		// Keys grouped by the slot they hash to; 64 keys over 8 slots leave some slot with at least 8.
		void SetUp() override
		{
			for (int i = 0; i < 64; ++i) {
				const auto key = sim.pooled("key" + std::to_string(i));
				bySlot[Home(key, kCapacity)].push_back(key);
			}
			for (const auto& [slot, keys] : bySlot) {
				// Strictly greater keeps the lowest slot when several are equally full. The chosen
				// keys all share one home slot, so they are bound to collide.
				if (keys.size() > crowded.size()) {
					crowded = keys;
				}
			}
		}

		// Declared first and so destroyed last: the engine that made the pooled keys outlives the
		// containers that hold them.
		tcmwd::sim::SimEngine sim;
		std::map<std::uint32_t, std::vector<RE::BSPooledString>> bySlot;
		std::vector<RE::BSPooledString> crowded;
		RE::BSStringHashMap map{};
		// Backing storage for the map's slots; it has to live as long as lookups are made through
		// the map.
		std::vector<Entry> slots;
		Entry sentinel{};
	};
} // namespace

TEST(StringPointer, ClearsTheEngineFlagOfItsWord)
{
	static const char text[] = "Attack";
	// Bit 0 of the word carries a flag, so the word is not usable as an address until that bit is
	// cleared.
	const RE::hkStringPtr flagged{reinterpret_cast<std::uintptr_t>(text) | 1};
	// Two character pointers are compared as addresses here, so this proves the flag is gone; the
	// next check reads the text.
	EXPECT_EQ(flagged.c_str(), text);
	EXPECT_EQ(flagged.view(), "Attack");
	// A zero word gives a null pointer as C string but an empty view, so callers of view need no
	// null check.
	EXPECT_EQ(RE::hkStringPtr{0}.c_str(), nullptr);
	EXPECT_EQ(RE::hkStringPtr{0}.view(), "");
}

TEST(PooledString, ReadsItsLengthFromTheEntryBeforeTheText)
{
	tcmwd::sim::SimEngine sim;
	const auto attack = sim.pooled("Attack");
	EXPECT_EQ(attack.length(), 6u) << "the pool's flag bits beside the length are not part of it";
	EXPECT_FALSE(attack.empty());
	EXPECT_TRUE(RE::BSPooledString{nullptr}.empty());
	EXPECT_EQ(sim.pooled("Attack"), attack);
	EXPECT_FALSE(sim.pooled("Jump") == attack);
	// A null entry and the pooled empty string count as the same key, although one has no text
	// behind it.
	EXPECT_EQ(RE::BSPooledString{nullptr}, sim.pooled(""));
}

TEST(NameMapHash, IsTheReflectedCrcOfTheAddressBytesWithoutInversion)
{
	// The last address has a different value in each of its low bytes, so feeding the bytes in
	// another order would show up.
	for (const std::uint64_t address :
	     {0x0ull, 0x1ull, 0x80ull, 0x7FF6'1234'5678ull, 0xFFFF'FFFF'FFFF'FFFFull, 0x0000'0203'0405'0607ull}) {
		EXPECT_EQ(RE::hash_pooled_key(address), BitwiseHash(address)) << std::hex << address;
	}
	// Only the first byte is non-zero: one table step, then seven steps of a zero byte.
	EXPECT_EQ(RE::hash_pooled_key(0), 0u);
	EXPECT_NE(RE::hash_pooled_key(0x100), RE::hash_pooled_key(0x1)) << "every byte of the address counts";
}

TEST_F(NameMap, EmptyMapFindsNothingWithoutLookingAtSlots)
{
	// Each slot holds the very key searched for and a non-null successor, so any look at a slot
	// would report a hit. Only freeCount being equal to capacity tells that the map is empty.
	std::vector<Entry> poisoned(kCapacity, Entry{crowded[0], 7, 0, nullptr});
	for (auto& slot : poisoned) {
		slot.next = &sentinel;
	}
	map.capacity = kCapacity;
	map.freeCount = kCapacity;
	map.entries = poisoned.data();
	map.sentinel = &sentinel;
	EXPECT_EQ(map.find(crowded[0]), map.end());
	EXPECT_EQ(map.end(), poisoned.data() + kCapacity);
}

TEST_F(NameMap, FindsEveryKeyOfALongChain)
{
	ASSERT_GE(crowded.size(), 4u);
	std::vector<std::pair<RE::BSPooledString, std::uint32_t>> items;
	for (std::uint32_t i = 0; i < 4; ++i) {
		items.emplace_back(crowded[i], 100 + i);
	}
	tcmwd::sim::BuildNameMap(map, slots, sentinel, items, kCapacity);
	EXPECT_EQ(map.freeCount, kCapacity - 4);
	for (const auto& [key, value] : items) {
		// All four keys share a home slot, so at most one can sit there and the others are reached
		// only by following the links.
		const auto* found = map.find(key);
		ASSERT_NE(found, map.end());
		EXPECT_EQ(found->value, value);
	}
	EXPECT_EQ(map.find(crowded[4]), map.end()) << "a chain that ends at the sentinel without the key";
}

TEST_F(NameMap, FindsKeysMovedAwayFromASlotAnotherChainNeeds)
{
	ASSERT_GE(bySlot.size(), 2u);
	// The second key of the first chain takes a free slot from the top; a key at home there moves it.
	const auto& low = bySlot.begin()->second;
	const auto& high = bySlot.rbegin()->second;
	ASSERT_GE(low.size(), 2u);
	ASSERT_EQ(bySlot.rbegin()->first, kCapacity - 1) << "the top slot is the first free slot taken";
	// low[0] takes its home slot, low[1] collides and goes to slot 7, then high[0], at home in
	// slot 7, pushes low[1] to another free slot.
	const std::vector<std::pair<RE::BSPooledString, std::uint32_t>> items{{low[0], 1}, {low[1], 2}, {high[0], 3}};
	tcmwd::sim::BuildNameMap(map, slots, sentinel, items, kCapacity);
	EXPECT_EQ(slots[kCapacity - 1].key, high[0]) << "the key at home took its slot back";
	// After the move low[1] is found only if the link from its chain was changed to the new slot
	// as well.
	for (const auto& [key, value] : items) {
		const auto* found = map.find(key);
		ASSERT_NE(found, map.end());
		EXPECT_EQ(found->value, value);
	}
}

TEST_F(NameMap, StartingSlotWithoutSuccessorFindsNothing)
{
	const std::vector<std::pair<RE::BSPooledString, std::uint32_t>> items{{crowded[0], 1}};
	tcmwd::sim::BuildNameMap(map, slots, sentinel, items, kCapacity);
	const auto crowdedSlot = Home(crowded[0], kCapacity);
	for (const auto& [slot, keys] : bySlot) {
		// With a single key stored, all other home slots are free, and a lookup starting there has
		// to stop at once.
		if (slot != crowdedSlot) {
			EXPECT_EQ(map.find(keys[0]), map.end());
		}
	}
	// A free slot whose key word happens to match is still free.
	const auto otherSlot = bySlot.begin()->first == crowdedSlot ? bySlot.rbegin()->first : bySlot.begin()->first;
	slots[otherSlot].key = bySlot[otherSlot][0];
	EXPECT_EQ(map.find(bySlot[otherSlot][0]), map.end());
}

TEST_F(NameMap, TheSentinelEndsAChainEvenWhenItLooksLikeAnEntry)
{
	const std::vector<std::pair<RE::BSPooledString, std::uint32_t>> items{{crowded[0], 1}};
	tcmwd::sim::BuildNameMap(map, slots, sentinel, items, kCapacity);
	// The sentinel is overwritten in place after the build, so its address stays the same.
	// crowded[1] shares the home slot of crowded[0], so the search does arrive at the sentinel and
	// must recognise it by address, not by contents.
	sentinel = Entry{crowded[1], 99, 0, nullptr};
	EXPECT_EQ(map.find(crowded[1]), map.end());
	EXPECT_NE(map.find(crowded[0]), map.end());
}

TEST(ProjectData, IsReachedThroughTheGraphThatEmbedsTheCharacter)
{
	tcmwd::sim::SimEngine sim;
	tcmwd::sim::ClipRecords records{sim, {}};
	// The character is a member of the animation graph, so its address is enough to reach the
	// graph's project data.
	EXPECT_EQ(RE::project_data_of(*records.context.character), &records.projectData);
}
