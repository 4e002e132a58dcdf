#pragma once

// The check's fourth step: the plugin's own file, which is installed only when it is the plugin
// (PluginFile), and the archives that may hold a file missing and found nowhere else.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Listings.h"
#include "install/Misplaced.h"
#include "install/MisplacedLines.h"
#include "install/PluginFile.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	struct PluginFileFindings
	{
		PluginFile file;
		bool installed{false}; // the file is the plugin
		ReportLine line;
		std::optional<ReportLine> note; // the plugin of another release than the checker's
		MisplacedFindings misplaced;
	};

	// a_exe: the executable's name as the words for a file beside it say it.
	[[nodiscard]] PluginFileFindings check_plugin_file(Listings& a_listings, MisplacedSearch& a_search,
	                                                   std::string_view a_exe);

	struct ArchiveFindings
	{
		std::vector<std::string> archives; // looked for only when a file was found nowhere
		std::optional<ReportLine> line;
	};

	// a_foundNowhere: the files missing that no misplaced copy stands in for.
	[[nodiscard]] ArchiveFindings
	check_archives(MisplacedSearch& a_search, const std::vector<std::string>& a_foundNowhere, std::string_view a_exe);
} // namespace tcmwd::check
