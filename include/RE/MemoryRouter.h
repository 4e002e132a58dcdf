#pragma once

#include <cstddef>
#include <cstdint>

namespace RE
{
	// The heap of a thread's memory router, from which payload objects come.
	struct MemoryHeap
	{
		static constexpr std::size_t kAllocateBlockSlot = 1;
		using AllocateBlock_t = void*(MemoryHeap*, std::int32_t a_bytes);

		const std::uintptr_t* classTable;
	};
	static_assert(offsetof(MemoryHeap, classTable) == 0x00);

	// Each engine thread has its own router, found through a thread-local slot.
	struct MemoryRouter
	{
		std::uint8_t pad00[0x58];
		MemoryHeap* heap;
	};
	static_assert(offsetof(MemoryRouter, heap) == 0x58);
} // namespace RE
