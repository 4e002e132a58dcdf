#pragma once

#include <cstddef>
#include <cstdint>

namespace RE
{
	// The engine allocator behind the storage of every engine array this system creates.
	struct ContainerHeapAllocator
	{
		static constexpr std::size_t kAllocateBufferSlot = 3;
		static constexpr std::size_t kFreeBufferSlot = 4;

		// The length is passed by reference: the allocator may give more than was asked and says so.
		using AllocateBuffer_t = void*(ContainerHeapAllocator*, std::int32_t& a_bytes);
		using FreeBuffer_t = void(ContainerHeapAllocator*, void* a_storage, std::int32_t a_bytes);

		const std::uintptr_t* classTable;
	};
	static_assert(offsetof(ContainerHeapAllocator, classTable) == 0x00);
} // namespace RE
