#pragma once

// The check's second step: whether the plugin supports the runtime, and the script extender's
// files beside the executable.

#include <vector>

#include "base/Listings.h"
#include "install/Check.h"
#include "install/ExecutableStep.h"
#include "install/Misplaced.h"
#include "install/MisplacedLines.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	// The runtime's line: the plugin's oldest supported version of it met, or not.
	[[nodiscard]] ReportLine check_runtime(const GameExecutable& a_game);

	struct ExtenderFindings
	{
		ScriptExtender extender;
		std::vector<ReportLine> lines;
		MisplacedFindings misplaced;
	};

	[[nodiscard]] ExtenderFindings check_script_extender(Listings& a_listings, MisplacedSearch& a_search,
	                                                     const GameExecutable& a_game);
} // namespace tcmwd::check
