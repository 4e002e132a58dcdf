#pragma once

// The check of one game folder, its steps run in the order the plugin meets their subjects at
// start-up: the executable and its version (ExecutableStep), the runtime and the script extender
// (ExtenderStep), the address library and its ids (LibraryStep), the game's code (CodeCheck), the
// plugin's own file and the archives (PluginStep), the verdict (Verdict), and where the log will be
// (LogPlaceStep). Each step takes what the steps before it found and gives back its findings and
// its lines; the folders' listings (Listings) are shared by all of them.

#include <filesystem>
#include <optional>
#include <string>

#include "base/Listings.h"
#include "install/Check.h"

namespace tcmwd::check
{
	[[nodiscard]] CheckReport run_check(const CheckOptions& a_options);
	// Through the views a_listings gives of the folder a_options names (a mod manager's overlay).
	[[nodiscard]] CheckReport run_check(const CheckOptions& a_options, Listings& a_listings);

	// Where the plugin's log lies, as the whole check would say it.
	struct LogPlaces
	{
		std::string file; // empty when the game's version cannot be read
		std::optional<std::filesystem::path> proton_file;
	};

	// Only what the log's place depends on: the executable, the address library (the log folder's
	// name is one of its ids) and the place.
	[[nodiscard]] LogPlaces locate_log(const CheckOptions& a_options);
} // namespace tcmwd::check
