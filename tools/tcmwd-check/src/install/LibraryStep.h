#pragma once

// The check's third step: the address library file the plugin opens, read by the plugin's own
// loader, the ids the plugin resolves in it, and, when it is missing, the files that are there.

#include <cstddef>
#include <vector>

#include "base/Listings.h"
#include "install/Check.h"
#include "install/DataView.h"
#include "install/ExecutableStep.h"
#include "install/LibraryCheck.h"
#include "install/Misplaced.h"
#include "install/MisplacedLines.h"
#include "install/ReportLine.h"
#include "managers/ManagedData.h"

namespace tcmwd::check
{
	struct LibraryStepFindings
	{
		LibraryResult library;
		std::optional<DataFile> file; // where the plugin's file came from, when found
		LibraryFiles files;           // the other address library files, when the plugin's is missing
		std::size_t ids_checked{0};
		std::vector<MissingId> missing_ids;
		std::vector<ReportLine> lines;
		MisplacedFindings misplaced;
	};

	// a_data: Data as the game sees it, a_managed the mod manager whose view it is.
	[[nodiscard]] LibraryStepFindings check_address_library(Listings& a_listings, DataView& a_data,
	                                                        const std::optional<ManagedData>& a_managed,
	                                                        MisplacedSearch& a_search, const GameExecutable& a_game);
} // namespace tcmwd::check
