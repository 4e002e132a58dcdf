/*
 * Wraps the engine's activation of a synchronized clip in a log report: the clip's triggers before
 * it, then the original, binding and final triggers after it. One ActivationReport spans both
 * halves; it is built before the engine's function runs and reads the clip again afterwards. The
 * code only reads the engine's objects, and it turns missing ones into log lines instead of
 * following null pointers. A failure while reporting is caught, so it does not keep the engine's
 * function from being called.
 */
#include "Hooks/LogHooks.h"

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "Hooks/EngineServices.h"
#include "Hooks/EventNames.h"
#include "RE/BSSynchronizedClipGenerator.h"
#include "RE/hkbAnimationBindingSet.h"
#include "RE/hkbBehaviorGraph.h"
#include "RE/hkbCharacter.h"
#include "RE/hkbCharacterSetup.h"
#include "RE/hkbClipGenerator.h"
#include "RE/hkbContext.h"
#include "RE/hkbEventPayload.h"
#include "SKSE/Logger.h"

namespace Hooks::LogHooks
{
	namespace
	{
		[[nodiscard]] const RE::hkbClipGenerator* ClipOf(const RE::BSSynchronizedClipGenerator* a_generator) noexcept
		{
			return a_generator ? a_generator->clipGenerator : nullptr;
		}

		// A missing array and an empty one both give an empty span, so a caller that must tell
		// them apart has to test the pointer itself.
		[[nodiscard]] std::span<const RE::hkbClipTrigger> TriggersOf(const RE::hkbClipTriggerArray* a_array) noexcept
		{
			if (a_array == nullptr) {
				return {};
			}
			return a_array->triggers.items();
		}

		// Callers test the payload for null first and choose the line without payload text in that
		// case.
		[[nodiscard]] std::string_view PayloadText(const RE::hkbEventPayload* a_payload) noexcept
		{
			return RE::as_string_payload(a_payload)->text.view();
		}

		// The binding set as the character holds it, or why there is none.
		struct BindingSet
		{
			const RE::hkbAnimationBindingSet* set{nullptr};
			// Has text exactly when set is null; Binding() prints it as the reason.
			std::string_view missing;
		};

		// The character's own set wins; the one in its set-up record is used only when the
		// character has none.
		[[nodiscard]] BindingSet BindingSetOf(const RE::hkbCharacter* a_character) noexcept
		{
			if (a_character == nullptr) {
				return {nullptr, "a_context.character is null"};
			}
			if (a_character->animationBindingSet != nullptr) {
				return {a_character->animationBindingSet, {}};
			}
			if (a_character->setup == nullptr) {
				return {nullptr, "the character has no binding set and no set-up record"};
			}
			if (a_character->setup->animationBindingSet == nullptr) {
				return {nullptr, "neither the character nor its set-up record has a binding set"};
			}
			return {a_character->setup->animationBindingSet, {}};
		}

		class ActivationReport
		{
		public:
			// Without a behavior both the graph data and the id map stay null: names then come out
			// as placeholders and no external id is translated. The binding set is chosen here
			// too, before the engine's Activate runs.
			ActivationReport(const RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context)
			    : _generator(a_generator), _data(a_context.behavior ? a_context.behavior->data : nullptr),
			      _eventIdMap(a_context.behavior ? a_context.behavior->eventIdMap : nullptr),
			      _bindingSet(BindingSetOf(a_context.character))
			{
				// A std::string must not be built from a null pointer, so a null prefix is
				// replaced by the default. The text is copied, so the START and END lines show the
				// same prefix whatever activation does to the generator.
				const char* prefix = a_generator ? a_generator->prefix.c_str() : nullptr;
				_prefix = prefix ? prefix : RE::BSSynchronizedClipGenerator::kDefaultPrefix;
			}

			void BeforeActivation() const
			{
				SKSE::log::info("==== START {}, prefix \"{}\" ====", ClipName(), _prefix);
				SKSE::log::info("===triggers pre activation===");
				const auto* clip = ClipOf(_generator);
				// Only a missing clip or array gives the "no triggers" line; an array that exists
				// but is empty leaves the heading with nothing under it.
				if (clip == nullptr || clip->triggers == nullptr) {
					SKSE::log::info(" no triggers pre activation");
				} else {
					WriteClipTriggers(TriggersOf(clip->triggers));
				}
				SKSE::log::info("===activating synchronized clip===");
			}

			void AfterActivation() const
			{
				SKSE::log::info("===done activating===");
				// Fetched anew, because the arrays to report now are those that activation left
				// behind.
				const auto* clip = ClipOf(_generator);

				SKSE::log::info("===original triggers===");
				const auto original = TriggersOf(clip ? clip->originalTriggers : nullptr);
				if (original.empty()) {
					SKSE::log::info(" no original triggers");
				}
				const EventNames names{_data};
				for (const auto& trigger : original) {
					SKSE::log::info(" {}: {}", trigger.localTime, NameOf(names, trigger.eventId));
				}

				SKSE::log::info("===triggers from binding===");
				WriteBindingTriggers(names);

				SKSE::log::info("===final triggers===");
				// The same field that BeforeActivation listed, so the two lists in the log show
				// what activation changed.
				const auto final = TriggersOf(clip ? clip->triggers : nullptr);
				if (final.empty()) {
					SKSE::log::info(" no final triggers");
				}
				WriteClipTriggers(final);

				SKSE::log::info("==== END {}, prefix \"{}\" ====", ClipName(), _prefix);
			}

		private:
			[[nodiscard]] std::string_view ClipName() const noexcept
			{
				const auto* clip = ClipOf(_generator);
				return clip ? clip->clipName.view() : std::string_view{};
			}

			// An id without an entry in the table is shown, never used as an index.
			[[nodiscard]] static std::string NameOf(const EventNames& a_names, std::int32_t a_id)
			{
				const auto name = a_names.find(a_id);
				return name ? std::string{*name} : fmt::format("<no event name for id {}>", a_id);
			}

			void WriteClipTriggers(std::span<const RE::hkbClipTrigger> a_triggers) const
			{
				const EventNames names{_data};
				for (const auto& trigger : a_triggers) {
					if (trigger.payload != nullptr) {
						SKSE::log::info(" {}: {} with payload {}", trigger.localTime, NameOf(names, trigger.eventId),
						                PayloadText(trigger.payload));
					} else {
						SKSE::log::info(" {}: {}", trigger.localTime, NameOf(names, trigger.eventId));
					}
				}
			}

			// Finds the binding the generator's index selects. Each way to fail logs its own
			// reason and returns null, so the caller just stops.
			[[nodiscard]] const RE::hkbAnimationBindingWithTriggers* Binding() const
			{
				if (_bindingSet.set == nullptr) {
					SKSE::log::warn(" no binding: {}", _bindingSet.missing);
					return nullptr;
				}
				if (_generator == nullptr) {
					SKSE::log::warn(" no binding: the synchronized clip generator is null");
					return nullptr;
				}
				const auto bindings = _bindingSet.set->bindings.items();
				const auto index = _generator->animationBindingIndex;
				// With 3 bindings the last valid index is 2; an index of 3 is reported as out of
				// bounds and never used.
				if (index >= bindings.size()) {
					SKSE::log::warn(" no binding: index {} out of bounds ({})", index, bindings.size());
					return nullptr;
				}
				if (bindings[index] == nullptr) {
					SKSE::log::warn(" no binding: binding {} is null", index);
					return nullptr;
				}
				return bindings[index];
			}

			// Binding triggers carry external event ids, while the name table goes by internal
			// ones, so each id is translated before its name is looked up.
			void WriteBindingTriggers(const EventNames& a_names) const
			{
				const auto* binding = Binding();
				if (binding == nullptr) {
					return;
				}
				const auto triggers = binding->triggers.items();
				if (triggers.empty()) {
					SKSE::log::info(" no triggers from binding");
					return;
				}
				const auto toInternal = ResolveFunction<Engine::GetInternalEventId_t>(Service::GetInternalEventId);
				// The listing goes on without the service: times and payloads are still logged,
				// with a placeholder for each name.
				if (toInternal == nullptr) {
					SKSE::log::error(" engine services not bound: {}", ServiceName(Service::GetInternalEventId));
				}
				for (const auto& trigger : triggers) {
					if (trigger.eventId < 0) {
						SKSE::log::error(" invalid external id {}", trigger.eventId);
						continue;
					}
					// The map is asked with the shifted key: external id 7 is looked up as 8. An
					// id the map lacks comes back as kNoEvent, the same value used when the
					// function or the map is missing.
					const auto internalId =
					    (toInternal && _eventIdMap)
					        ? toInternal(_eventIdMap->externalToInternal, EventIdMapKey(trigger.eventId), kNoEvent)
					        : kNoEvent;
					// The two placeholders keep two failures apart: no internal id for the
					// external one, or an internal id outside the name table, which NameOf
					// reports.
					const auto name = internalId < 0
					                      ? fmt::format("<no internal id for external id {}>", trigger.eventId)
					                      : NameOf(a_names, internalId);
					if (trigger.payload != nullptr) {
						SKSE::log::info(" {}: {} with payload {}", trigger.time, name, PayloadText(trigger.payload));
					} else {
						SKSE::log::info(" {}: {}", trigger.time, name);
					}
				}
			}

			// These pointers are borrowed from the engine, so the report must not be kept beyond
			// the activation it describes.
			const RE::BSSynchronizedClipGenerator* _generator;
			const RE::hkbBehaviorGraphData* _data;
			const RE::hkbEventIdMap* _eventIdMap;
			BindingSet _bindingSet;
			std::string _prefix;
		};

		// Zero means no function was saved; calling through it would jump to address 0, so the
		// activation is skipped and an error logged.
		void CallSavedActivate(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context) noexcept
		{
			if (savedActivate == 0) {
				SKSE::log::error("no saved Activate to call, the engine's Activate is skipped");
				return;
			}
			reinterpret_cast<RE::BSSynchronizedClipGenerator::Activate_t*>(static_cast<std::uintptr_t>(savedActivate))(
			    a_generator, a_context);
		}
	} // namespace

	void BSSynchronizedClipGenerator_Activate(RE::BSSynchronizedClipGenerator* a_generator,
	                                          const RE::hkbContext& a_context) noexcept
	{
		// The engine's Activate runs exactly once whatever the report meets on either side of it.
		std::optional<ActivationReport> report;
		// If the constructor throws, report stays empty and the second half is skipped. If only
		// BeforeActivation throws, report is already built and the second half still runs.
		try {
			report.emplace(a_generator, a_context);
			report->BeforeActivation();
		} catch (...) {
			SKSE::log::error("the report before activation failed");
		}
		// Stands outside both try blocks, so a failed report before it cannot skip it and one
		// after it cannot repeat it.
		CallSavedActivate(a_generator, a_context);
		try {
			if (report) {
				report->AfterActivation();
			}
		} catch (...) {
			SKSE::log::error("the report after activation failed");
		}
	}
} // namespace Hooks::LogHooks
