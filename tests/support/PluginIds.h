#pragma once

// Every address library id the plugin resolves, per runtime. A VR id of 0 means that under VR the
// plugin resolves nothing from the table there: it uses a fixed offset, a fixed folder, or nothing.

#include <array>
#include <cstdint>
#include <string_view>

namespace tcmwd::test
{
	struct PluginId
	{
		std::string_view what;
		std::uint64_t se;
		std::uint64_t ae;
		std::uint64_t vr;
	};

	inline constexpr std::array plugin_ids{
	    PluginId{"log folder name", 508778, 380738, 0},
	    PluginId{"ParseAnnotationEvent", 62389, 63330, 0},
	    PluginId{"GetInternalEventId", 56768, 57195, 0},
	    PluginId{"MemoryRouterTlsIndex", 520865, 407383, 0},
	    PluginId{"unnamed engine function", 56765, 57187, 0},
	    PluginId{"StringEventPayloadVtable", 278238, 226138, 0},
	    PluginId{"ContainerHeapAllocator", 510713, 383828, 510713},
	    PluginId{"MakePooledString", 67819, 69161, 67819},
	    PluginId{"ReleasePooledString", 67847, 69192, 67847},
	    PluginId{"AddReference", 56606, 57010, 56606},
	    PluginId{"RemoveReference", 56607, 57011, 56607},
	    PluginId{"SetStringPtr", 56801, 57231, 0},
	    PluginId{"function patched for AnnotationsToTriggers", 62391, 63332, 0},
	    PluginId{"function patched for HookedCallA and the no-operations", 62112, 63048, 0},
	    PluginId{"function patched for HookedCallB", 62114, 63050, 0},
	    PluginId{"virtual table of RE::BSSynchronizedClipGenerator", 281992, 232610, 0},
	};

	// The one id the Anniversary Edition 1.6.1170 library lacks: the game's own folder name.
	inline constexpr std::uint64_t ae_1170_missing_id = 380738;
} // namespace tcmwd::test
