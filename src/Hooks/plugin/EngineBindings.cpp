#include "Hooks/EngineBindings.h"

#include "Hooks/EngineServices.h"
#include "Hooks/PluginIds.h"
#include "REL/ID.h"
#include "REL/ThreadValue.h"

namespace Hooks
{
	namespace
	{
		// A slot left at 0 is a service that cannot be bound; the seam says so, and the repair never
		// calls through it.
		// Bound while the image initialises, in this order, before the host calls any entry point.
		const std::uintptr_t memoryRouterTlsIndex = ids::memory_router_tls_index.address();
		const std::uintptr_t parseAnnotationEvent = ids::parse_annotation_event.address();
		// Never called, but bound and kept all the same.
		[[gnu::used]] const std::uintptr_t unusedService = ids::unnamed_engine_function.address();
		const std::uintptr_t getInternalEventId = ids::get_internal_event_id.address();

		std::uintptr_t ResolveInGame(Service a_service) noexcept
		{
			switch (a_service) {
			case Service::MemoryRouterTlsIndex:
				return memoryRouterTlsIndex;
			case Service::ParseAnnotationEvent:
				return parseAnnotationEvent;
			case Service::GetInternalEventId:
				return getInternalEventId;
			case Service::TlsGetValue:
				return reinterpret_cast<std::uintptr_t>(&REL::thread_value);
			case Service::StringEventPayloadVtable:
				return ids::string_event_payload_vtable.address();
			case Service::ContainerHeapAllocator:
				return ids::container_heap_allocator.address();
			case Service::MakePooledString:
				return ids::make_pooled_string.address();
			case Service::ReleasePooledString:
				return ids::release_pooled_string.address();
			case Service::AddReference:
				return ids::add_reference.address();
			case Service::RemoveReference:
				return ids::remove_reference.address();
			case Service::SetStringPtr:
				return ids::set_string_ptr.address();
			}
			return 0;
		}
	} // namespace

	void BindGameEngineServices() noexcept
	{
		SetServiceResolver(&ResolveInGame);
	}
} // namespace Hooks
