#pragma once

#include <cstdint>

namespace RE
{
	struct BSSynchronizedClipGenerator;
	struct hkbContext;
} // namespace RE

namespace Hooks::LogHooks
{
	// The Activate entry that the class table held before it was replaced; 0 until then.
	inline std::uint64_t savedActivate = 0;

	// Reports one activation around the engine's Activate, which it calls exactly once.
	void BSSynchronizedClipGenerator_Activate(RE::BSSynchronizedClipGenerator* a_generator,
	                                          const RE::hkbContext& a_context) noexcept;
} // namespace Hooks::LogHooks
