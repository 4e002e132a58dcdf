#pragma once

// The address library file the plugin would open, decoded with the plugin's own decoders and
// judged in the order the plugin's loaders judge it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "REL/AddressLibrary.h"
#include "REL/Version.h"

namespace tcmwd::check
{
	enum class LibraryStatus : std::uint8_t
	{
		ok,
		missing,          // no file of that name
		unreadable,       // the file exists but cannot be read
		wrong_format,     // a binary file of the other edition's format
		version_mismatch, // a binary file made for another game version
		truncated,        // the file ends before its header or entries do
		damaged,          // content the decoder cannot read
	};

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
