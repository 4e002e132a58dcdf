#pragma once

// The one seam between the repair and the engine. The repair asks here, at each use, where an
// engine service lies and calls it with the engine's own signature; the game's bindings or the
// simulated engine of the tests answer. An answer of 0 means the service cannot be bound, and
// the repair never calls through it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "RE/BSPooledString.h"
#include "RE/hkArray.h"
#include "RE/hkReferencedObject.h"
#include "RE/hkStringPtr.h"

namespace Hooks
{
	enum class Service : std::uint8_t
	{
		MemoryRouterTlsIndex, // the address of a u32: the thread-local slot of the memory router
		ParseAnnotationEvent,
		GetInternalEventId,
		TlsGetValue,
		StringEventPayloadVtable, // the class table itself, not a function
		ContainerHeapAllocator,   // the allocator object itself
		MakePooledString,
		ReleasePooledString,
		AddReference,
		RemoveReference,
		SetStringPtr,
	};

	namespace Engine
	{
		// May put a payload text into the buffer; -1 means the text names no event.
		using ParseAnnotationEvent_t = std::int32_t(void* a_parseContext, const char* a_text,
		                                            RE::hkArray<char>* a_buffer);
		using GetInternalEventId_t = std::int32_t(const void* a_externalToInternal, std::int32_t a_key,
		                                          std::int32_t a_default);
		using TlsGetValue_t = void*(std::uint32_t a_index);
		// The slot holds null before; afterwards it holds a handle that must be released once.
		using MakePooledString_t = void(RE::BSPooledString* a_slot, const char* a_text);
		using ReleasePooledString_t = void(RE::BSPooledString* a_slot);
		using AddReference_t = void(RE::hkReferencedObject* a_object);
		using RemoveReference_t = void(RE::hkReferencedObject* a_object);
		// The slot holds 0 before; afterwards it holds an engine-owned copy of the text.
		using SetStringPtr_t = void(RE::hkStringPtr* a_slot, const char* a_text);
	} // namespace Engine

	using ServiceResolver = std::uintptr_t (*)(Service a_service) noexcept;

	// Null leaves every service unbound.
	void SetServiceResolver(ServiceResolver a_resolver) noexcept;

	[[nodiscard]] std::uintptr_t ResolveService(Service a_service) noexcept;

	template <class F> [[nodiscard]] F* ResolveFunction(Service a_service) noexcept
	{
		return reinterpret_cast<F*>(ResolveService(a_service));
	}

	[[nodiscard]] std::string_view ServiceName(Service a_service) noexcept;

	// The names of the services among a_services that cannot be bound now, joined by ", ";
	// empty when every one of them can.
	[[nodiscard]] std::string UnboundServices(std::initializer_list<Service> a_services);
} // namespace Hooks
