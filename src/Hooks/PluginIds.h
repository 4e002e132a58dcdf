#pragma once

// Every address library id the plugin resolves, per runtime, and when a missing one is met. A VR id
// of 0 means that under VR the plugin resolves nothing from the table there: it uses a fixed
// offset, a fixed folder, or nothing. The compatibility checker reads this table; the plugin's own
// records name the same ids where they are used. The simulated game writes its address libraries
// from this table alone, so an id the plugin resolves that is missing here ends its sessions.

#include <array>
#include <cstdint>
#include <string_view>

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
		std::uint64_t vr;
		IdUse use;

		[[nodiscard]] constexpr std::uint64_t for_runtime(REL::Runtime a_runtime) const noexcept
		{
			switch (a_runtime) {
			case REL::Runtime::AE:
				return ae;
			case REL::Runtime::VR:
				return vr;
			case REL::Runtime::SE:
			default:
				return se;
			}
		}
	};

	// The log folder's id comes first.
	inline constexpr std::array plugin_ids{
	    PluginId{"log folder name", 508778, 380738, 0, IdUse::log_folder},
	    PluginId{"ParseAnnotationEvent", 62389, 63330, 0, IdUse::image_load},
	    PluginId{"GetInternalEventId", 56768, 57195, 0, IdUse::image_load},
	    PluginId{"MemoryRouterTlsIndex", 520865, 407383, 0, IdUse::image_load},
	    PluginId{"unnamed engine function", 56765, 57187, 0, IdUse::image_load},
	    PluginId{"StringEventPayloadVtable", 278238, 226138, 0, IdUse::first_use},
	    PluginId{"ContainerHeapAllocator", 510713, 383828, 510713, IdUse::first_use},
	    PluginId{"MakePooledString", 67819, 69161, 67819, IdUse::first_use},
	    PluginId{"ReleasePooledString", 67847, 69192, 67847, IdUse::first_use},
	    PluginId{"AddReference", 56606, 57010, 56606, IdUse::first_use},
	    PluginId{"RemoveReference", 56607, 57011, 56607, IdUse::first_use},
	    PluginId{"SetStringPtr", 56801, 57231, 0, IdUse::first_use},
	    PluginId{"function patched for AnnotationsToTriggers", 62391, 63332, 0, IdUse::installation},
	    PluginId{"function patched for HookedCallA and the no-operations", 62112, 63048, 0, IdUse::installation},
	    PluginId{"function patched for HookedCallB", 62114, 63050, 0, IdUse::installation},
	    PluginId{"virtual table of RE::BSSynchronizedClipGenerator", 281992, 232610, 0, IdUse::installation},
	};
	static_assert(plugin_ids.front().use == IdUse::log_folder);
} // namespace Hooks
