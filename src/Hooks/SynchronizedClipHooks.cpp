/*
 * Redirects clip triggers whose event name carries the generator's prefix to the event named by
 * the rest of that name. Both hooks forward their arguments to the saved engine call and then run
 * the fix-up on the same clip. The fix-up checks the pointers it depends on, then takes each
 * trigger from internal id to name, from the stripped name to an external id in the project's map,
 * and from there back to an internal id. A trigger that fails a step keeps its id.
 */
#include "Hooks/SynchronizedClipHooks.h"

#include <string_view>

#include "Hooks/EngineServices.h"
#include "Hooks/EventNames.h"
#include "RE/BSAnimationGraph.h"
#include "RE/BSAnimationProjectData.h"
#include "RE/BSPooledString.h"
#include "RE/BSSynchronizedClipGenerator.h"
#include "RE/hkbBehaviorGraph.h"
#include "RE/hkbCharacter.h"
#include "RE/hkbClipGenerator.h"
#include "RE/hkbContext.h"
#include "SKSE/Logger.h"

namespace Hooks::SynchronizedClipHooks
{
	namespace
	{
		// The engine services a trigger's lookup needs, resolved where the lookup is made.
		struct LookupServices
		{
			Engine::MakePooledString_t* make;
			Engine::ReleasePooledString_t* release;
			Engine::GetInternalEventId_t* toInternal;

			// The three are useful only together: a handle that is made must also be released, and
			// an external id is worthless until it is converted.
			[[nodiscard]] bool bound() const noexcept { return make && release && toInternal; }
		};

		[[nodiscard]] LookupServices ResolveLookupServices() noexcept
		{
			return {ResolveFunction<Engine::MakePooledString_t>(Service::MakePooledString),
			        ResolveFunction<Engine::ReleasePooledString_t>(Service::ReleasePooledString),
			        ResolveFunction<Engine::GetInternalEventId_t>(Service::GetInternalEventId)};
		}

		// Finds a_name in the project data's name map; the pooled handle lives only for the lookup.
		[[nodiscard]] const RE::BSStringHashMap::entry_t* FindExternalId(const LookupServices& a_services,
		                                                                 const RE::BSStringHashMap& a_map,
		                                                                 std::string_view a_name) noexcept
		{
			RE::BSPooledString handle{nullptr};
			// Only the pointer is passed, without a length, so a_name must run up to a terminator;
			// a view cut short in the middle of a text would be looked up with its tail.
			a_services.make(&handle, a_name.data());
			// An empty handle skips the search and gives end(), which callers already treat as no
			// match. The result points into the map and not into the handle, so it outlives the
			// release that follows.
			const auto* found = handle.empty() ? a_map.end() : a_map.find(handle);
			a_services.release(&handle);
			return found;
		}

		// Changes nothing but the eventId of triggers, in place. It may throw partway, so it is
		// called through FixSynchronizedClipTriggers, which catches.
		void FixUp(const RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
		           RE::hkbClipGenerator* a_clip)
		{
			// These cases leave nothing to repair and return without a log line; from here on, a
			// missing piece is logged as an error.
			if (a_clip == nullptr || a_clip->userWord == RE::hkbClipGenerator::kUserWordNoFixUp ||
			    a_clip->triggers == nullptr || a_clip->triggers->triggers.items().empty()) {
				return;
			}

			const auto* behavior = a_context.behavior;
			if (behavior == nullptr) {
				SKSE::log::error("    == a_context.behavior is null! ==");
				return;
			}
			if (behavior->data == nullptr) {
				SKSE::log::error("    == a_context.behavior->data is null! ==");
				return;
			}
			if (behavior->data->stringData == nullptr) {
				SKSE::log::error("    == a_context.behavior->data->stringData is null! ==");
				return;
			}
			const EventNames names{behavior->data};
			if (names.empty()) {
				SKSE::log::error("    == eventNames in stringData is empty! ==");
				return;
			}

			// Everything the loop reads through must be there before the first trigger is touched.
			const auto* eventIdMap = behavior->eventIdMap;
			if (eventIdMap == nullptr) {
				SKSE::log::error("    == a_context.behavior->eventIdMap is null! ==");
				return;
			}
			if (a_context.character == nullptr) {
				SKSE::log::error("    == a_context.character is null! ==");
				return;
			}
			const auto* projectData = RE::project_data_of(*a_context.character);
			if (projectData == nullptr) {
				SKSE::log::error("    == project data of a_context.character is null! ==");
				return;
			}
			if (a_generator == nullptr) {
				SKSE::log::error("    == synchronized clip generator is null! ==");
				return;
			}
			const char* prefixText = a_generator->prefix.c_str();
			// A null prefix falls back to the default, since a string_view must not be built from
			// a null pointer. An empty but non-null prefix stays empty, and every non-empty name
			// then matches it.
			const std::string_view prefix = prefixText ? prefixText : RE::BSSynchronizedClipGenerator::kDefaultPrefix;
			SKSE::log::info("    == fixing up sync clip triggers in {}, prefix \"{}\" ==", a_clip->clipName.view(),
			                prefix);

			const auto& nameMap = projectData->eventNameToExternalId;
			// With prefix "p_", a trigger with id 4 named "p_Hit" is looked up as "Hit"; if the
			// map gives external id 120 and that converts to internal id 9, the trigger ends with
			// id 9.
			for (auto& trigger : a_clip->triggers->triggers.items()) {
				if (trigger.fixUpExempt != 0) {
					continue;
				}
				const auto id = trigger.eventId;
				// Caught before the table lookup so that a trigger without an event gets its own
				// message instead of an out-of-bounds one.
				if (id == kNoEvent) {
					SKSE::log::error("    invalid id!");
					continue;
				}
				// Ids below -1 are as far outside the table as those beyond its end.
				const auto name = names.find(id);
				if (!name) {
					SKSE::log::error("    id ({}) out of bounds ({})!", id, names.size());
					continue;
				}
				// The name must be longer than the prefix, because a name equal to it would leave
				// an empty text to look up. Names without the prefix are ordinary events and are
				// passed over silently.
				if (name->size() <= prefix.size() || !name->starts_with(prefix)) {
					continue;
				}

				// Resolved for each trigger that needs them, so that an engine without them costs nothing
				// until a trigger does; none of the triggers left could be looked up without them.
				const auto services = ResolveLookupServices();
				if (!services.bound()) {
					SKSE::log::error("    == engine services not bound: {} ==",
					                 UnboundServices({Service::MakePooledString, Service::ReleasePooledString,
					                                  Service::GetInternalEventId}));
					return;
				}

				// The rest ends where the name ends, so it is a terminated text for the engine.
				const auto rest = name->substr(prefix.size());
				const auto* found = FindExternalId(services, nameMap, rest);
				if (found == nameMap.end()) {
					SKSE::log::error("    no match for {}", rest);
					continue;
				}

				// The map's value is an external id, while triggers hold the behavior's internal
				// ids, hence the conversion. kNoEvent is handed in as the fallback, and any
				// negative result is taken as not found.
				const auto internalId =
				    services.toInternal(eventIdMap->externalToInternal, EventIdMapKey(found->value), kNoEvent);
				if (internalId < 0) {
					SKSE::log::error("    failed to convert {} -> {}, internal id for {} not found!", *name, rest,
					                 rest);
					continue;
				}
				// The converted id is checked against the same name table as the original one, so
				// an id without a name is never stored in a trigger.
				const auto internalName = names.find(internalId);
				if (!internalName) {
					SKSE::log::error("    failed to convert {} -> {}, internal id ({}) out of bounds ({})!", *name,
					                 rest, internalId, names.size());
					continue;
				}
				SKSE::log::info("    {} -> {}", *name, *internalName);
				// The write comes last, so a trigger whose handling fails or throws earlier keeps
				// its old id. A later pass over the same clip judges it by its new name.
				trigger.eventId = internalId;
			}

			SKSE::log::info("    == done ==");
		}

		void CallSavedTarget(std::uint64_t a_target, std::string_view a_hook,
		                     RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
		                     RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) noexcept
		{
			// Without a saved target there is no address to call, and jumping to 0 would crash the
			// game. Only the engine's call is skipped; the hook still goes on to the fix-up.
			if (a_target == 0) {
				SKSE::log::error("    == {} has no saved engine call, the engine's call is skipped ==", a_hook);
				return;
			}
			// The target is stored as a plain integer, so this cast is the only thing that gives
			// it a signature: HookedCall_t has to match the engine function at both call sites.
			reinterpret_cast<HookedCall_t*>(static_cast<std::uintptr_t>(a_target))(a_generator, a_context, a_clip,
			                                                                       a_fourth);
		}
	} // namespace

	void FixSynchronizedClipTriggers(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                                 RE::hkbClipGenerator* a_clip) noexcept
	{
		// An exception that left this noexcept function would end the process. Triggers changed
		// before the throw keep their new ids.
		try {
			FixUp(a_generator, a_context, a_clip);
		} catch (...) {
			SKSE::log::error(
			    "    == fixing up sync clip triggers failed, the remaining triggers are left as they are ==");
		}
	}

	void HookedCallA(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                 RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) noexcept
	{
		// The engine's call runs first, so the fix-up works on the triggers as that call leaves
		// them. savedCallA has to be filled before the patched call site can lead here.
		CallSavedTarget(savedCallA, "HookedCallA", a_generator, a_context, a_clip, a_fourth);
		FixSynchronizedClipTriggers(a_generator, a_context, a_clip);
	}

	void HookedCallB(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                 RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) noexcept
	{
		// Uses its own saved target because the two call sites may have led to different
		// functions; sharing one would send a site to the other's.
		CallSavedTarget(savedCallB, "HookedCallB", a_generator, a_context, a_clip, a_fourth);
		FixSynchronizedClipTriggers(a_generator, a_context, a_clip);
	}
} // namespace Hooks::SynchronizedClipHooks
