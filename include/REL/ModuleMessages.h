#pragma once

// The texts the plugin reports when it cannot tell which game it runs in, and when it declines the
// game's version. The checker quotes them as the game would show them.

#include <string>
#include <string_view>

#include "REL/Version.h"

namespace REL::messages
{
	// The executable is none of the names the plugin looks for (a renamed executable).
	[[nodiscard]] std::string no_module_handle(std::string_view a_executable);
	// The executable has no ProductVersion the plugin can read.
	[[nodiscard]] std::string no_file_version(std::string_view a_executable);
	// The plugin's log line when the game is older than it supports.
	[[nodiscard]] std::string unsupported_runtime(const Version& a_version);
} // namespace REL::messages
