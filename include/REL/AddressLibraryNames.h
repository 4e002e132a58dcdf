#pragma once

// Where the address library of a game version is found and under which name its decoded table is
// shared with the other modules of the process.

#include <cstdint>
#include <string>

#include "REL/Version.h"

namespace REL
{
	// The file for the runtime and version, relative to the game's folder: a "versionlib-" file for
	// the Anniversary Edition, a "version-" file for the Special Edition, a text table for VR.
	[[nodiscard]] std::string address_library_path(Runtime a_runtime, const Version& a_version);

	// The format number a binary file for the runtime carries.
	[[nodiscard]] constexpr std::uint8_t address_library_format(Runtime a_runtime) noexcept
	{
		constexpr std::uint8_t special_edition = 1;
		constexpr std::uint8_t anniversary_edition = 2;
		return a_runtime == Runtime::AE ? anniversary_edition : special_edition;
	}

	// The name of the shared section that holds the decoded table of a game version.
	[[nodiscard]] std::wstring shared_section_name(const Version& a_version);
} // namespace REL
