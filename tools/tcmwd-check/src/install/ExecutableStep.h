#pragma once

// The check's first step: which file is the game's executable, and its version as the plugin reads
// it. The later steps need the executable read whole and its version; they get them only when both
// were read.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "REL/FileContents.h"
#include "REL/Version.h"
#include "base/Listings.h"
#include "install/Check.h"
#include "install/PeImage.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	// The game's executable, read and parsed, with the version the plugin reads from it.
	struct GameExecutable
	{
		std::string name; // as the report names it
		std::filesystem::path path;
		REL::FileContents bytes; // what image looks into
		PeImage image;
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
