#pragma once

// Every engine location the plugin resolves, each written once: its address library ids per
// runtime, its place under VR, and when a missing one is met. The installation, the engine
// service bindings, the log folder lookup, the compatibility checker and the simulated game all
// take their records from here. The simulated game writes its address libraries from this table
// alone, so an id the plugin resolves that is missing here ends its sessions.

#include <array>
#include <cstdint>
#include <string_view>

#include "REL/ID.h"
#include "REL/Version.h"

namespace Hooks
{
	enum class IdUse : std::uint8_t
	{
		log_folder,   // a missing id sends the log to the fallback folder; the game goes on
		image_load,   // bound while the plugin image initialises: a missing id ends the game at start-up
		installation, // resolved while the hooks are installed: a missing id ends the game at start-up
		first_use,    // resolved each time the repair uses it: a missing id ends the game at that moment
	};

	struct PluginId
	{
		std::string_view what;
		std::uint64_t se;
		std::uint64_t ae;
		// Under VR a location is either an id of the VR address table or a fixed offset from the
		// image base (or neither: the log folder is a fixed name there). 0 means "not this way".
		std::uint64_t vr;
		std::uint64_t vrOffset;
		IdUse use;

		[[nodiscard]] constexpr std::uint64_t for_runtime(REL::Runtime a_runtime) const noexcept
		{
			return REL::for_runtime(a_runtime, se, ae, vr);
		}

		// Where it lies in the running game: through the address library under SE and AE; under VR at
		// the fixed offset or through the VR table, whichever field is set, and 0 when neither is. 0
		// as well when the game module cannot be found. An id the library lacks ends the game with the
		// library's fatal report, as every resolution does.
		[[nodiscard]] std::uintptr_t address() const noexcept
		{
			try {
				if (vrOffset != 0) {
					return REL::RuntimeIDsWithVROffset{se, ae, vrOffset}.address();
				}
				return REL::RuntimeIDs{se, ae, vr}.address();
			} catch (...) {
				return 0;
			}
		}
	};

	namespace ids
	{
		inline constexpr PluginId log_folder_name{"log folder name", 508778, 380738, 0, 0, IdUse::log_folder};
		inline constexpr PluginId parse_annotation_event{"ParseAnnotationEvent", 62389, 63330, 0, 0xB18A50,
		                                                 IdUse::image_load};
		inline constexpr PluginId get_internal_event_id{"GetInternalEventId", 56768, 57195, 0, 0xA05520,
		                                                IdUse::image_load};
		inline constexpr PluginId memory_router_tls_index{"MemoryRouterTlsIndex", 520865, 407383, 0, 0x30A8C04,
		                                                  IdUse::image_load};
		// Bound and never called: a library without it is not one the repair was made for.
		inline constexpr PluginId unnamed_engine_function{"unnamed engine function", 56765, 57187, 0, 0xA053E0,
		                                                  IdUse::image_load};
		inline constexpr PluginId string_event_payload_vtable{
		    "StringEventPayloadVtable", 278238, 226138, 0, 0x179FB98, IdUse::first_use};
		inline constexpr PluginId container_heap_allocator{"ContainerHeapAllocator", 510713, 383828, 510713, 0,
		                                                   IdUse::first_use};
		inline constexpr PluginId make_pooled_string{"MakePooledString", 67819, 69161, 67819, 0, IdUse::first_use};
		inline constexpr PluginId release_pooled_string{"ReleasePooledString", 67847, 69192, 67847, 0,
		                                                IdUse::first_use};
		inline constexpr PluginId add_reference{"AddReference", 56606, 57010, 56606, 0, IdUse::first_use};
		inline constexpr PluginId remove_reference{"RemoveReference", 56607, 57011, 56607, 0, IdUse::first_use};
		inline constexpr PluginId set_string_ptr{"SetStringPtr", 56801, 57231, 0, 0xA063B0, IdUse::first_use};
		inline constexpr PluginId annotations_function{
		    "function patched for AnnotationsToTriggers", 62391, 63332, 0, 0xB18B40, IdUse::installation};
		inline constexpr PluginId call_a_function{
		    "function patched for HookedCallA and the no-operations", 62112, 63048, 0, 0xB0CD30, IdUse::installation};
		inline constexpr PluginId call_b_function{
		    "function patched for HookedCallB", 62114, 63050, 0, 0xB0D0B0, IdUse::installation};
		inline constexpr PluginId synchronized_clip_generator_table{
		    "virtual table of RE::BSSynchronizedClipGenerator", 281992, 232610, 0, 0x17C4F88, IdUse::installation};
	} // namespace ids

	// Offsets inside the patched functions, the same under every runtime.
	namespace sites
	{
		inline constexpr std::uint64_t annotations_call = 0x104;
		inline constexpr std::uint64_t call_a = 0x14C;
		inline constexpr std::uint64_t call_b = 0x5E;
		// The five bytes that become no-operations, inside call A's function ahead of its call.
		inline constexpr std::uint64_t nops = 0x4F;
	} // namespace sites

	// The log folder's id comes first.
	inline constexpr std::array plugin_ids{
	    ids::log_folder_name,          ids::parse_annotation_event,
	    ids::get_internal_event_id,    ids::memory_router_tls_index,
	    ids::unnamed_engine_function,  ids::string_event_payload_vtable,
	    ids::container_heap_allocator, ids::make_pooled_string,
	    ids::release_pooled_string,    ids::add_reference,
	    ids::remove_reference,         ids::set_string_ptr,
	    ids::annotations_function,     ids::call_a_function,
	    ids::call_b_function,          ids::synchronized_clip_generator_table,
	};
	static_assert(plugin_ids.front().use == IdUse::log_folder);
} // namespace Hooks
