#pragma once

// A line's missing files, looked for where players put them by mistake before the line is added:
// those found go into its words, the others are kept for the archives' line.

#include <string>
#include <string_view>
#include <vector>

#include "install/Check.h"
#include "install/Misplaced.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	struct MisplacedFindings
	{
		std::vector<Misplacement> found;
		std::vector<std::string> found_nowhere; // "skse64_loader.exe", "the plugin file"
	};

	// Each of a_names looked for (a_besideExecutable: a file that belongs beside the executable, else
	// one of Data/SKSE/Plugins). Those found are added to the line's words, one sentence per place,
	// and the moves that mend them become its remedy when every file was found. False when none was.
	bool add_misplaced(ReportLine& a_line, MisplacedSearch& a_search, std::string_view a_what,
	                   const std::vector<std::string_view>& a_names, bool a_besideExecutable, std::string_view a_exe,
	                   MisplacedFindings& a_into);
} // namespace tcmwd::check
