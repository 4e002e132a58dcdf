#pragma once

// The calling thread's value in a thread-local slot of the system: how the engine finds its
// per-thread memory router.

#include <cstdint>

namespace REL
{
	// Handed to the engine in place of the system's own call, whose signature it has.
	[[nodiscard]] void* thread_value(std::uint32_t a_slot);
} // namespace REL
