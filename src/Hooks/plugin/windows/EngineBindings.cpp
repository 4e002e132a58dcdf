#include "Hooks/EngineBindings.h"

#include <windows.h>

#include "Hooks/EngineServices.h"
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
		const std::uintptr_t memoryRouterTlsIndex = BindAtLoad({520865, 407383, 0x30A8C04});
		const std::uintptr_t parseAnnotationEvent = BindAtLoad({62389, 63330, 0xB18A50});
		// Never called, but bound and kept all the same: a library without it is not one the repair was made for.
		[[gnu::used]] const std::uintptr_t unusedService = BindAtLoad({56765, 57187, 0xA053E0});
		const std::uintptr_t getInternalEventId = BindAtLoad({56768, 57195, 0xA05520});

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
				return BindAtUse(REL::RuntimeIDsWithVROffset{278238, 226138, 0x179FB98});
			case Service::ContainerHeapAllocator:
				return BindAtUse(REL::RuntimeIDs{510713, 383828, 510713});
			case Service::MakePooledString:
				return BindAtUse(REL::RuntimeIDs{67819, 69161, 67819});
			case Service::ReleasePooledString:
				return BindAtUse(REL::RuntimeIDs{67847, 69192, 67847});
			case Service::AddReference:
				return BindAtUse(REL::RuntimeIDs{56606, 57010, 56606});
			case Service::RemoveReference:
				return BindAtUse(REL::RuntimeIDs{56607, 57011, 56607});
			case Service::SetStringPtr:
				return BindAtUse(REL::RuntimeIDsWithVROffset{56801, 57231, 0xA063B0});
			}
			return 0;
		}
	} // namespace

	void BindGameEngineServices() noexcept
	{
		SetServiceResolver(&ResolveInGame);
	}
} // namespace Hooks
