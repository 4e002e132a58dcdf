#pragma once

// How the plugin names one engine location it resolves: its address library ids per runtime, its
// place under VR, and when a missing one is met.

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

		friend constexpr bool operator==(const PluginId&, const PluginId&) noexcept = default;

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
} // namespace Hooks
