#pragma once

// One character of the simulated engine inside its animation graph, with its behaviour graph,
// project data, a synchronized clip and the clip's animation binding: every record the repair
// reads, linked as the engine links them. Tests change single fields to build the odd cases.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RE/BSAnimationGraph.h"
#include "RE/BSAnimationProjectData.h"
#include "RE/BSSynchronizedClipGenerator.h"
#include "RE/hkaAnimation.h"
#include "RE/hkbAnimationBindingSet.h"
#include "RE/hkbBehaviorGraph.h"
#include "RE/hkbCharacterSetup.h"
#include "RE/hkbClipGenerator.h"
#include "RE/hkbContext.h"
#include "SimEngine.h"

namespace tcmwd::sim
{
	struct ClipTriggerLayout
	{
		float time{0.0f};
		std::int32_t eventId{0};
		std::optional<std::string> payload{};
		bool exempt{false};
	};

	struct BindingTriggerLayout
	{
		float time{0.0f};
		std::int32_t externalId{0};
		std::optional<std::string> payload{};
	};

	struct AnnotationLayout
	{
		float time{0.0f};
		std::string text;
	};

	struct ClipRecordsLayout
	{
		// The behaviour graph's names; an internal id is the index of its name.
		std::vector<std::string> eventNames;
		// The project data's names and the external ids it gives them.
		std::vector<std::pair<std::string, std::uint32_t>> externalIds;
		// The behaviour graph's event id map: external id to internal id.
		std::vector<std::pair<std::uint32_t, std::int32_t>> internalIds;
		// The slot count of the name map; 0 chooses one that leaves room.
		std::uint32_t nameMapCapacity{0};

		std::string clipName{"clip"};
		std::optional<std::string> prefix{}; // absent: the prefix has no text
		std::optional<std::vector<ClipTriggerLayout>> triggers{std::vector<ClipTriggerLayout>{}};
		std::optional<std::vector<ClipTriggerLayout>> originalTriggers{};

		std::vector<std::vector<AnnotationLayout>> annotationTracks;
		std::vector<BindingTriggerLayout> bindingTriggers;
	};

	// Builds an engine name map of a_capacity slots (a power of two) as the engine does: a key
	// goes to its home slot; a colliding key takes a free slot and joins the home slot's chain; a
	// key that finds its home slot held by another chain's entry moves that entry away.
	void BuildNameMap(RE::BSStringHashMap& a_map, std::vector<RE::BSStringHashMap::entry_t>& a_slots,
	                  RE::BSStringHashMap::entry_t& a_sentinel,
	                  std::span<const std::pair<RE::BSPooledString, std::uint32_t>> a_items, std::uint32_t a_capacity);

	class ClipRecords
	{
	public:
		ClipRecords(SimEngine& a_engine, const ClipRecordsLayout& a_layout);
		ClipRecords(const ClipRecords&) = delete;
		ClipRecords& operator=(const ClipRecords&) = delete;

		[[nodiscard]] RE::hkbCharacter& character() noexcept { return animationGraph.character; }
		[[nodiscard]] RE::hkbClipTrigger& trigger(std::size_t a_index) { return triggerStorage.at(a_index); }
		[[nodiscard]] std::vector<std::int32_t> triggerIds() const;
		[[nodiscard]] std::span<RE::hkbBindingTrigger> bindingTriggers() const { return binding.triggers.items(); }

		// Sets every clip trigger back to the id it was built with.
		void resetTriggerIds();

		RE::BSAnimationGraph animationGraph{};
		RE::BSAnimationProjectData projectData{};
		RE::hkbBehaviorGraph behavior{};
		RE::hkbBehaviorGraphData graphData{};
		RE::hkbBehaviorGraphStringData stringData{};
		RE::hkbEventIdMap eventIdMap{};
		RE::hkbContext context{};
		RE::hkbCharacterSetup setup{};
		RE::hkbAnimationBindingSet bindingSet{};
		RE::hkbAnimationBindingWithTriggers binding{};
		RE::hkaAnimationBinding animationBinding{};
		RE::hkaAnimation animation{};
		RE::BSSynchronizedClipGenerator generator{};
		RE::hkbClipGenerator clip{};
		RE::hkbClipTriggerArray triggers{};
		RE::hkbClipTriggerArray originalTriggers{};
		ParseContext parseContext{};

		std::vector<RE::hkStringPtr> eventNameStorage;
		std::vector<RE::hkbClipTrigger> triggerStorage;
		std::vector<RE::hkbClipTrigger> originalStorage;
		std::vector<std::int32_t> builtIds;
		std::vector<RE::hkbAnimationBindingWithTriggers*> bindingStorage;
		std::vector<RE::hkaAnnotationTrack> trackStorage;
		std::vector<std::vector<RE::hkaAnnotation>> annotationStorage;
		std::vector<RE::hkbBindingTrigger> bindingTriggerStorage;
		std::vector<RE::BSStringHashMap::entry_t> nameMapSlots;
		RE::BSStringHashMap::entry_t nameMapSentinel{};
		std::unordered_map<std::int32_t, std::int32_t> eventIdTable;
	};
} // namespace tcmwd::sim
