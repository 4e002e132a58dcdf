#pragma once

// The address library file the plugin would open, read and judged by the plugin's own loader, and
// the other address library files beside it, which say why the right one is missing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "REL/AddressLibrary.h"
#include "REL/LibraryLoader.h"
#include "REL/Version.h"
#include "base/Listings.h"
#include "base/RegularFile.h"

namespace tcmwd::check
{
	// What the plugin's loader finds in the file.
	using LibraryStatus = REL::LibraryFault;

	struct LibraryResult
	{
		std::string relative;                       // the name the plugin opens, relative to the game folder
		std::optional<std::filesystem::path> found; // where it was found
		REL::LibraryFindings findings;              // what the plugin's loader says of it
		std::vector<REL::AddressEntry> table;       // sorted by id, when the file loads
		FileState file_state{FileState::missing};   // what the name found is, when opened to be read
		std::error_code file_error;                 // why it cannot be opened, when unreadable
		std::optional<std::uint64_t> oversized;     // its size, when it is too large to be read

		[[nodiscard]] LibraryStatus status() const noexcept { return findings.fault; }
	};

	// The largest address library file read: the packages' files are a few MiB, a text table a few
	// dozen; a larger one is damaged and is not read at all.
	inline constexpr std::uint64_t largest_library = std::uint64_t{64} << 20;

	// a_found: where the file the plugin opens is, when a mod manager's view of Data decided it;
	// otherwise it is looked for in the game folder.
	[[nodiscard]] LibraryResult check_library(Listings& a_listings, REL::Runtime a_runtime,
	                                          const REL::Version& a_version,
	                                          const std::optional<std::filesystem::path>& a_found = std::nullopt);

	// An address library file found in the plugins folder, with the game it is for.
	struct LibraryFile
	{
		std::string name;
		REL::Runtime edition{REL::Runtime::SE};       // from its name (and of a binary file, its header)
		REL::Runtime named_edition{REL::Runtime::SE}; // whose files are named as it is
		REL::Version version;                         // from its name
		std::optional<REL::Version> header_version;   // of a binary file, as its header gives it
		std::string mod; // the mod a manager's view of Data gives it from; empty for the real Data's
	};

	struct LibraryFiles
	{
		std::vector<LibraryFile> nearest; // those nearest the game's version, nearest first
		std::size_t count{0};             // all of them
	};

	// The address library files in the plugins folder's view, named as the packages name them; at
	// most a_keep of them, those nearest the version.
	[[nodiscard]] LibraryFiles library_files_in(const FolderView& a_plugins, const REL::Version& a_version,
	                                            std::size_t a_keep);
} // namespace tcmwd::check
