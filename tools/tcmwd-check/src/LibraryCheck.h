#pragma once

// The address library file the plugin would open, read and judged by the plugin's own loader.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "REL/AddressLibrary.h"
#include "REL/LibraryLoader.h"
#include "REL/Version.h"

namespace tcmwd::check
{
	// What the plugin's loader finds in the file.
	using LibraryStatus = REL::LibraryFault;

	struct LibraryResult
	{
		LibraryStatus status{LibraryStatus::missing};
		std::string relative;                       // the name the plugin opens, relative to the game folder
		std::optional<std::filesystem::path> found; // where it was found
		std::string plugin_message;                 // what the plugin's report would say; empty when it loads
		std::int32_t format{0};                     // of a binary file, as read
		std::optional<REL::Version> file_version;   // of a binary file, as its header gives it
		std::string label;                          // of a text table, its count row's label
		std::vector<REL::AddressEntry> table;       // sorted by id, when the file loads
	};

	[[nodiscard]] LibraryResult check_library(const std::filesystem::path& a_gameFolder, REL::Runtime a_runtime,
	                                          const REL::Version& a_version);
} // namespace tcmwd::check
