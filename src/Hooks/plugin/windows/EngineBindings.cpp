#include "Hooks/EngineBindings.h"

#include <windows.h>

#include "Hooks/EngineServices.h"
#include "Hooks/PluginIds.h"
#include "REL/ID.h"

namespace Hooks
{
	namespace
	{
		// A slot left at 0 is a service that cannot be bound; the seam says so, and the repair
		// never calls through it.
		[[nodiscard]] std::uintptr_t BindAtLoad(const REL::RuntimeIDsWithVROffset& a_record) noexcept
		{
			try {
				const auto offset = a_record.offset();
				return offset == 0 ? 0 : REL::Module::instance().base() + static_cast<std::uintptr_t>(offset);
			} catch (...) {
				return 0;
			}
		}

		[[nodiscard]] std::uintptr_t BindAtUse(const auto& a_record) noexcept
		{
			try {
				return a_record.address();
			} catch (...) {
				return 0;
			}
		}

		// Bound while the image initialises, in this order, before the host calls any entry point.
		const std::uintptr_t memoryRouterTlsIndex = BindAtLoad(ids::memory_router_tls_index.ids_with_vr_offset());
		const std::uintptr_t parseAnnotationEvent = BindAtLoad(ids::parse_annotation_event.ids_with_vr_offset());
		// Never called, but bound and kept all the same.
		[[gnu::used]] const std::uintptr_t unusedService =
		    BindAtLoad(ids::unnamed_engine_function.ids_with_vr_offset());
		const std::uintptr_t getInternalEventId = BindAtLoad(ids::get_internal_event_id.ids_with_vr_offset());

		void* ThreadValue(std::uint32_t a_index)
		{
			return ::TlsGetValue(a_index);
		}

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
				return reinterpret_cast<std::uintptr_t>(&ThreadValue);
			case Service::StringEventPayloadVtable:
				return BindAtUse(ids::string_event_payload_vtable.ids_with_vr_offset());
			case Service::ContainerHeapAllocator:
				return BindAtUse(ids::container_heap_allocator.ids());
			case Service::MakePooledString:
				return BindAtUse(ids::make_pooled_string.ids());
			case Service::ReleasePooledString:
				return BindAtUse(ids::release_pooled_string.ids());
			case Service::AddReference:
				return BindAtUse(ids::add_reference.ids());
			case Service::RemoveReference:
				return BindAtUse(ids::remove_reference.ids());
			case Service::SetStringPtr:
				return BindAtUse(ids::set_string_ptr.ids_with_vr_offset());
			}
			return 0;
		}
	} // namespace

	void BindGameEngineServices() noexcept
	{
		SetServiceResolver(&ResolveInGame);
	}
} // namespace Hooks
