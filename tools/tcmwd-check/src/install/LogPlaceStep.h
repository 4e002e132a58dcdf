#pragma once

// The check's last step: where the plugin's log will be, for a game whose version is known (the log
// command reads a log a game wrote before, whatever is missing now).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Listings.h"
#include "install/ExecutableStep.h"
#include "install/LibraryCheck.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	struct LogPlace
	{
		std::string file; // on Windows the real path; elsewhere as the Documents folder holds it
		std::optional<std::filesystem::path> proton_file;
		std::vector<ReportLine> lines; // when asked for
	};

	// a_library is absent when none was read; a_prefix: the wine prefix a launcher names; a_say: the
	// places named in lines too.
	[[nodiscard]] LogPlace find_log_place(Listings& a_listings, const GameExecutable& a_game,
	                                      const LibraryResult* a_library,
	                                      const std::optional<std::filesystem::path>& a_prefix, bool a_say);
} // namespace tcmwd::check
