/*
 * Calls the engine's two allocators by address: it asks the service resolver where the allocator
 * or the thread's router lies, reads a function pointer from the object's class table and passes
 * the object as first argument. A missing service, object, table or slot makes the allocating
 * calls return null and the freeing call do nothing. No address is kept between calls, so a newly
 * set resolver counts from the next call on.
 */
#include "Hooks/EngineMemory.h"

#include "Hooks/EngineServices.h"
#include "RE/ContainerHeapAllocator.h"
#include "RE/MemoryRouter.h"

namespace Hooks::EngineMemory
{
	namespace
	{
		// The slot number is not checked against the table's length, so it must be one the class
		// really has.
		template <class F, class Object>
		[[nodiscard]] F* ClassTableSlot(const Object* a_object, std::size_t a_slot) noexcept
		{
			if (a_object == nullptr || a_object->classTable == nullptr) {
				return nullptr;
			}
			return reinterpret_cast<F*>(a_object->classTable[a_slot]);
		}

		[[nodiscard]] RE::ContainerHeapAllocator* ContainerAllocator() noexcept
		{
			return reinterpret_cast<RE::ContainerHeapAllocator*>(ResolveService(Service::ContainerHeapAllocator));
		}
	} // namespace

	void* AllocateBuffer(std::int32_t& a_bytes) noexcept
	{
		using RE::ContainerHeapAllocator;
		auto* allocator = ContainerAllocator();
		const auto allocate = ClassTableSlot<ContainerHeapAllocator::AllocateBuffer_t>(
		    allocator, ContainerHeapAllocator::kAllocateBufferSlot);
		return allocate ? allocate(allocator, a_bytes) : nullptr;
	}

	void FreeBuffer(void* a_storage, std::int32_t a_bytes) noexcept
	{
		using RE::ContainerHeapAllocator;
		if (a_storage == nullptr) {
			return;
		}
		auto* allocator = ContainerAllocator();
		const auto free =
		    ClassTableSlot<ContainerHeapAllocator::FreeBuffer_t>(allocator, ContainerHeapAllocator::kFreeBufferSlot);
		if (free) {
			free(allocator, a_storage, a_bytes);
		}
	}

	void* AllocateBlock(std::int32_t a_bytes) noexcept
	{
		// The service gives the address of the index, not the index itself, so it is dereferenced
		// only after the null check below.
		const auto* index = reinterpret_cast<const std::uint32_t*>(ResolveService(Service::MemoryRouterTlsIndex));
		const auto threadValue = ResolveFunction<Engine::TlsGetValue_t>(Service::TlsGetValue);
		if (index == nullptr || threadValue == nullptr) {
			return nullptr;
		}
		// The value belongs to the calling thread; a thread that has no router set gets no block.
		const auto* router = static_cast<const RE::MemoryRouter*>(threadValue(*index));
		if (router == nullptr) {
			return nullptr;
		}
		auto* heap = router->heap;
		const auto allocate = ClassTableSlot<RE::MemoryHeap::AllocateBlock_t>(heap, RE::MemoryHeap::kAllocateBlockSlot);
		return allocate ? allocate(heap, a_bytes) : nullptr;
	}
} // namespace Hooks::EngineMemory
