#pragma once

#include <cstdint>

namespace RE
{
	struct BSSynchronizedClipGenerator;
	struct hkbAnimationBindingWithTriggers;
	struct hkbClipGenerator;
	struct hkbContext;
} // namespace RE

namespace Hooks::SynchronizedClipHooks
{
	// The engine's own signature at both hooked call sites; the fourth argument is only passed on.
	using HookedCall_t = void(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&, RE::hkbClipGenerator*,
	                          std::uint64_t);

	// What the two hooked calls reached before they were patched; 0 until the hooks are installed.
	inline std::uint64_t savedCallA = 0;
	inline std::uint64_t savedCallB = 0;

	void HookedCallA(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                 RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) noexcept;
	void HookedCallB(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                 RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) noexcept;

	// Makes each trigger whose event name carries the synchronized clip's prefix fire the event
	// of the same name without it, as the context's behaviour graph numbers that event.
	void FixSynchronizedClipTriggers(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                                 RE::hkbClipGenerator* a_clip) noexcept;

	// Stands in for the engine's call: builds the binding's triggers from the bound animation's
	// annotations that carry the prefix (default "NPC").
	void AnnotationsToTriggers(RE::hkbAnimationBindingWithTriggers* a_target, const char* a_prefix,
	                           void* a_parseContext) noexcept;
} // namespace Hooks::SynchronizedClipHooks
