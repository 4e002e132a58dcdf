#pragma once

#include <array>

#include "REL/Version.h"

namespace SKSE
{
	struct MinimumVersion
	{
		REL::Runtime runtime;
		REL::Version version;
	};

	// The oldest game versions the query entry point accepts; any Anniversary Edition is accepted.
	inline constexpr std::array minimum_versions{
	    MinimumVersion{REL::Runtime::SE, {1, 5, 39, 0}},
	    MinimumVersion{REL::Runtime::VR, {1, 4, 15, 0}},
	};

	// The minimum that a game of this runtime and version falls below, or null when it is supported.
	[[nodiscard]] constexpr const MinimumVersion* unmet_minimum(REL::Runtime a_runtime,
	                                                            const REL::Version& a_version) noexcept
	{
		for (const auto& minimum : minimum_versions) {
			if (minimum.runtime == a_runtime && a_version < minimum.version) {
				return &minimum;
			}
		}
		return nullptr;
	}
} // namespace SKSE
