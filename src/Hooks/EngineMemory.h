#pragma once

// The engine's two allocators, reached through the seam and their class tables. Each call form
// yields null when the allocator cannot be reached or gives nothing, so that no caller ever
// calls through a null slot.

#include <cstdint>

namespace Hooks::EngineMemory
{
	// Array storage from ContainerHeapAllocator; a_bytes becomes the length actually given.
	[[nodiscard]] void* AllocateBuffer(std::int32_t& a_bytes) noexcept;

	void FreeBuffer(void* a_storage, std::int32_t a_bytes) noexcept;

	// A block from the calling thread's memory router heap.
	[[nodiscard]] void* AllocateBlock(std::int32_t a_bytes) noexcept;
} // namespace Hooks::EngineMemory
