#pragma once

// Every engine location the plugin resolves, each written once: its address library ids per
// runtime, its place under VR, and when a missing one is met; those of the five patches are their
// rows' (Patches.h). The installation, the engine service bindings, the log folder lookup, the
// compatibility checker and the simulated game all take their records from here. The simulated
// game writes its address libraries from this table alone, so an id the plugin resolves that is
// missing here ends its sessions.

#include <array>

#include "Hooks/Patches.h"
#include "Hooks/PluginId.h"

namespace Hooks
{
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
	} // namespace ids

	// The log folder's id comes first.
	inline constexpr std::array plugin_ids{
	    ids::log_folder_name,          ids::parse_annotation_event,
	    ids::get_internal_event_id,    ids::memory_router_tls_index,
	    ids::unnamed_engine_function,  ids::string_event_payload_vtable,
	    ids::container_heap_allocator, ids::make_pooled_string,
	    ids::release_pooled_string,    ids::add_reference,
	    ids::remove_reference,         ids::set_string_ptr,
	    kAnnotationsPatch.location,    kCallAPatch.location,
	    kCallBPatch.location,          kActivatePatch.location,
	};
	static_assert(plugin_ids.front().use == IdUse::log_folder);
	static_assert(
	    [] {
		    for (const auto& patch : kPatches) {
			    bool listed = false;
			    for (const auto& id : plugin_ids) {
				    listed = listed || id == patch.location;
			    }
			    if (!listed) {
				    return false;
			    }
		    }
		    return true;
	    }(),
	    "every location a patch lies in is one the plugin resolves");
} // namespace Hooks
