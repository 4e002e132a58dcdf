/*
 * Keeps the one resolver pointer that the whole process shares and turns a service into an address
 * or a printable name. Until a resolver is set, each lookup answers 0.
 */
#include "Hooks/EngineServices.h"

#include <atomic>

namespace Hooks
{
	namespace
	{
		std::atomic<ServiceResolver> resolver{nullptr};
	}

	void SetServiceResolver(ServiceResolver a_resolver) noexcept
	{
		resolver.store(a_resolver, std::memory_order_release);
	}

	std::uintptr_t ResolveService(Service a_service) noexcept
	{
		// One load serves both the test and the call, so a resolver swapped by another thread in
		// between cannot turn the call into one through null.
		const auto resolve = resolver.load(std::memory_order_acquire);
		return resolve ? resolve(a_service) : 0;
	}

	std::string_view ServiceName(Service a_service) noexcept
	{
		switch (a_service) {
		case Service::MemoryRouterTlsIndex:
			return "MemoryRouterTlsIndex";
		case Service::ParseAnnotationEvent:
			return "ParseAnnotationEvent";
		case Service::GetInternalEventId:
			return "GetInternalEventId";
		case Service::TlsGetValue:
			return "TlsGetValue";
		case Service::StringEventPayloadVtable:
			return "StringEventPayloadVtable";
		case Service::ContainerHeapAllocator:
			return "ContainerHeapAllocator";
		case Service::MakePooledString:
			return "MakePooledString";
		case Service::ReleasePooledString:
			return "ReleasePooledString";
		case Service::AddReference:
			return "AddReference";
		case Service::RemoveReference:
			return "RemoveReference";
		case Service::SetStringPtr:
			return "SetStringPtr";
		}
		// Reached only by a value that is no enumerator; without a default label, compilers can
		// warn when a new service lacks its case.
		return "unknown service";
	}

	std::string UnboundServices(std::initializer_list<Service> a_services)
	{
		std::string names;
		// Names keep the caller's order: with TlsGetValue and SetStringPtr unbound the result is
		// "TlsGetValue, SetStringPtr".
		for (const auto service : a_services) {
			if (ResolveService(service) != 0) {
				continue;
			}
			if (!names.empty()) {
				names += ", ";
			}
			names += ServiceName(service);
		}
		return names;
	}
} // namespace Hooks
