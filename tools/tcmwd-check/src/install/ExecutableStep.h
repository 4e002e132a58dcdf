#pragma once

// The check's first step: which file is the game's executable, and its version as the plugin reads
// it. The later steps need the executable's image (read in the parts each looks at) and its
// version; they get them only when both were read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "REL/Version.h"
#include "base/Listings.h"
#include "install/Check.h"
#include "install/PeImage.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	// The largest executable read: the game's are a few dozen MiB; a file far larger is not the
	// game's (a broken download, a disk image under its name) and is not read at all.
	inline constexpr std::uint64_t largest_executable = std::uint64_t{512} << 20;

	// The game's executable, read and parsed, with the version the plugin reads from it.
	struct GameExecutable
	{
		std::string name; // as the report names it
		std::filesystem::path path;
		PeImage image; // reads the file's parts as they are asked for
		REL::Version version;
		REL::Runtime runtime{REL::Runtime::SE};
	};

	struct ExecutableFindings
	{
		std::optional<std::string> name;                 // the file found
		std::optional<std::string> product_version_text; // its ProductVersion as written, once read
		std::optional<GameExecutable> game;              // present when its version was read
		std::vector<ReportLine> lines;
	};

	[[nodiscard]] ExecutableFindings check_executable(const CheckOptions& a_options, Listings& a_listings);

	// "SkyrimSE.exe or SkyrimVR.exe", as a remedy names the files to look for.
	[[nodiscard]] std::string executable_names();
} // namespace tcmwd::check
