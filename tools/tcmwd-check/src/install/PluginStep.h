#pragma once

// The check's fourth step: the plugin's own file, which is installed only when it is the plugin
// (PluginFile), and the archives that may hold a file missing and found nowhere else.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Listings.h"
#include "install/DataView.h"
#include "install/Misplaced.h"
#include "install/MisplacedLines.h"
#include "install/PluginFile.h"
#include "install/ReportLine.h"
#include "managers/ManagedData.h"

namespace tcmwd::check
{
	struct PluginFileFindings
	{
		bool installed{false};        // the file is the plugin
		std::optional<DataFile> file; // where it came from, when found
		PluginFile plugin;            // what the file of its name is
		ReportLine line;
		std::optional<ReportLine> note; // the plugin of another release than the checker's
		MisplacedFindings misplaced;
	};

	// a_managed: the mod manager whose view of Data a_data is; a_gameFolder: where the real Data is;
	// a_exe: the executable's name as the words for a file beside it say it.
	[[nodiscard]] PluginFileFindings check_plugin_file(DataView& a_data, const std::optional<ManagedData>& a_managed,
	                                                   const std::filesystem::path& a_gameFolder,
	                                                   MisplacedSearch& a_search, std::string_view a_exe);

	struct ArchiveFindings
	{
		std::vector<std::string> archives; // looked for only when a file was found nowhere
		std::optional<ReportLine> line;
	};

	// a_foundNowhere: the files missing that no misplaced copy stands in for.
	[[nodiscard]] ArchiveFindings
	check_archives(MisplacedSearch& a_search, const std::vector<std::string>& a_foundNowhere, std::string_view a_exe);
} // namespace tcmwd::check
