/*
 * Links one character's animation records into a graph whose arrays point into vectors that
 * ClipRecords itself holds. The constructor takes texts, pooled names and payloads from the
 * SimEngine, so that engine must live as long as the records are used; it fills each vector first
 * and then exposes it through Fixed. The event id table is reached by a pointer stored in the
 * event id map, which SimEngine::GetInternalEventId reads back.
 */
#include "SimClipRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace tcmwd::sim
{
	namespace
	{
		using Entry = RE::BSStringHashMap::entry_t;

		// The mask equals a modulo only when a_capacity is a power of two: with 8 slots a hash of
		// 13 gives 13 & 7 = 5.
		[[nodiscard]] std::uint32_t HomeIndex(const RE::BSPooledString& a_key, std::uint32_t a_capacity) noexcept
		{
			return RE::hash_pooled_key(reinterpret_cast<std::uintptr_t>(a_key.data)) & (a_capacity - 1);
		}

		[[nodiscard]] std::vector<RE::hkbClipTrigger> ClipTriggers(SimEngine& a_engine,
		                                                           const std::vector<ClipTriggerLayout>& a_layouts)
		{
			std::vector<RE::hkbClipTrigger> triggers;
			for (const auto& layout : a_layouts) {
				RE::hkbClipTrigger trigger{};
				trigger.localTime = layout.time;
				trigger.eventId = layout.eventId;
				trigger.payload = layout.payload ? a_engine.payload(*layout.payload) : nullptr;
				trigger.fixUpExempt = layout.exempt ? 1 : 0;
				triggers.push_back(trigger);
			}
			return triggers;
		}

		// Storage that the records keeps, marked so that no one gives it back through the array.
		template <class T> [[nodiscard]] RE::hkArray<T> Fixed(std::vector<T>& a_storage) noexcept
		{
			// The array holds the vector's address and its count at this moment, so the vector
			// must not grow afterwards.
			const auto count = static_cast<std::uint32_t>(a_storage.size());
			return {a_storage.empty() ? nullptr : a_storage.data(), static_cast<std::int32_t>(count),
			        static_cast<std::int32_t>(RE::hkArray<T>::kDontDeallocate | count)};
		}
	} // namespace

	// A null next marks a free slot, so the last entry of a chain points to a_sentinel instead.
	// Both a_slots and a_sentinel must outlive a_map, which keeps their addresses.
	void BuildNameMap(RE::BSStringHashMap& a_map, std::vector<Entry>& a_slots, Entry& a_sentinel,
	                  std::span<const std::pair<RE::BSPooledString, std::uint32_t>> a_items, std::uint32_t a_capacity)
	{
		a_slots.assign(a_capacity, Entry{});
		a_map.capacity = a_capacity;
		a_map.freeCount = a_capacity;
		a_map.sentinel = &a_sentinel;
		a_map.entries = a_slots.empty() ? nullptr : a_slots.data();
		std::uint32_t freeCursor = a_capacity;

		for (const auto& [key, value] : a_items) {
			Entry* home = &a_slots[HomeIndex(key, a_capacity)];
			if (home->next == nullptr) {
				*home = {key, value, 0, &a_sentinel};
				--a_map.freeCount;
				continue;
			}
			// The cursor only moves down from the top; the slots it has passed are in use, since
			// no entry is removed during the build.
			while (freeCursor > 0 && a_slots[freeCursor - 1].next != nullptr) {
				--freeCursor;
			}
			if (freeCursor == 0) {
				throw std::length_error("the name map is full");
			}
			Entry* free = &a_slots[--freeCursor];
			Entry* occupantHome = &a_slots[HomeIndex(home->key, a_capacity)];
			// The occupant belongs to this chain, so the new entry goes in second place and home
			// stays the head.
			if (occupantHome == home) {
				*free = {key, value, 0, home->next};
				home->next = free;
			} else {
				// Walking from the occupant's own home finds the link that must follow it to the
				// free slot; its next moves with the copy, so that chain stays whole.
				Entry* before = occupantHome;
				while (before->next != home) {
					before = before->next;
				}
				*free = *home;
				before->next = free;
				*home = {key, value, 0, &a_sentinel};
			}
			--a_map.freeCount;
		}
	}

	ClipRecords::ClipRecords(SimEngine& a_engine, const ClipRecordsLayout& a_layout)
	{
		context.character = &animationGraph.character;
		context.behavior = &behavior;
		animationGraph.projectData = &projectData;
		behavior.data = &graphData;
		behavior.eventIdMap = &eventIdMap;
		graphData.stringData = &stringData;

		for (const auto& name : a_layout.eventNames) {
			eventNameStorage.push_back(a_engine.text(name));
		}
		stringData.eventNames = Fixed(eventNameStorage);

		std::vector<std::pair<RE::BSPooledString, std::uint32_t>> names;
		for (const auto& [name, externalId] : a_layout.externalIds) {
			names.emplace_back(a_engine.pooled(name), externalId);
			parseContext.events.emplace(name, static_cast<std::int32_t>(externalId));
		}
		// Without a given capacity, three names ask for 6 slots and get 8; no names still get 4.
		const auto capacity =
		    a_layout.nameMapCapacity != 0
		        ? a_layout.nameMapCapacity
		        : std::bit_ceil(std::max<std::uint32_t>(4, static_cast<std::uint32_t>(names.size() * 2)));
		BuildNameMap(projectData.eventNameToExternalId, nameMapSlots, nameMapSentinel, names, capacity);

		// The engine keeps its keys one above the external ids.
		for (const auto& [externalId, internalId] : a_layout.internalIds) {
			eventIdTable[static_cast<std::int32_t>(externalId + 1)] = internalId;
		}
		// The map's field gets the address of eventIdTable as raw bytes, not the table's contents.
		const auto* table = &eventIdTable;
		std::memcpy(eventIdMap.externalToInternal, &table, sizeof(table));

		generator.clipGenerator = &clip;
		generator.prefix = a_layout.prefix ? a_engine.text(*a_layout.prefix) : RE::hkStringPtr{0};
		generator.animationBindingIndex = 0;
		clip.clipName = a_engine.text(a_layout.clipName);
		if (a_layout.triggers) {
			triggerStorage = ClipTriggers(a_engine, *a_layout.triggers);
			triggers.triggers = Fixed(triggerStorage);
			clip.triggers = &triggers;
		}
		if (a_layout.originalTriggers) {
			originalStorage = ClipTriggers(a_engine, *a_layout.originalTriggers);
			originalTriggers.triggers = Fixed(originalStorage);
			clip.originalTriggers = &originalTriggers;
		}
		// Taken after triggerStorage is filled; resetTriggerIds goes back to these by position.
		builtIds = triggerIds();

		animationGraph.character.animationBindingSet = &bindingSet;
		animationGraph.character.setup = &setup;
		setup.animationBindingSet = &bindingSet;
		bindingStorage.push_back(&binding);
		bindingSet.bindings = Fixed(bindingStorage);
		binding.binding = &animationBinding;
		animationBinding.animation = &animation;

		for (const auto& track : a_layout.annotationTracks) {
			auto& annotations = annotationStorage.emplace_back();
			for (const auto& annotation : track) {
				annotations.push_back({annotation.time, 0, a_engine.text(annotation.text)});
			}
		}
		// A second pass, because Fixed needs each track's annotations at their final count.
		for (auto& annotations : annotationStorage) {
			trackStorage.push_back({0, Fixed(annotations)});
		}
		animation.annotationTracks = Fixed(trackStorage);

		for (const auto& layout : a_layout.bindingTriggers) {
			bindingTriggerStorage.push_back(
			    {layout.time, 0, layout.externalId, 0, layout.payload ? a_engine.payload(*layout.payload) : nullptr});
		}
		// Fixed would set the don't-deallocate mark even with no triggers, so an empty list leaves
		// the array default-made.
		binding.triggers =
		    bindingTriggerStorage.empty() ? RE::hkArray<RE::hkbBindingTrigger>{} : Fixed(bindingTriggerStorage);
	}

	std::vector<std::int32_t> ClipRecords::triggerIds() const
	{
		std::vector<std::int32_t> ids;
		for (const auto& trigger : triggerStorage) {
			ids.push_back(trigger.eventId);
		}
		return ids;
	}

	void ClipRecords::resetTriggerIds()
	{
		// triggerStorage must not have grown since construction, as builtIds is indexed alongside
		// it.
		for (std::size_t i = 0; i < triggerStorage.size(); ++i) {
			triggerStorage[i].eventId = builtIds[i];
		}
	}
} // namespace tcmwd::sim
