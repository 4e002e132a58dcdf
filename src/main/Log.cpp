#include "Log.h"

#include <exception>

#include "Hooks/PluginIds.h"
#include "PluginVersion.h"
#include "REL/ID.h"
#include "REL/Unicode.h"
#include "SKSE/LogPlace.h"
#include "SKSE/Logger.h"
#include "SKSE/Report.h"
#include "SKSE/ReportMessages.h"

namespace
{
	// Where the game keeps its folder's name.
	constexpr REL::RuntimeIDs kGameFolderName{Hooks::ids::log_folder_name.se, Hooks::ids::log_folder_name.ae,
	                                          Hooks::ids::log_folder_name.vr};

	std::string printable(const std::filesystem::path& a_path)
	{
		auto text = REL::utf16_to_utf8(a_path.native());
		return text ? std::move(*text) : std::string{"<unicode conversion error>"};
	}

	// The log is not worth the game: whatever keeps the file from opening is told on the logger in
	// place, and the plugin goes on with its lines there.
	void OpenLogFile(const std::filesystem::path& a_directory)
	{
		const auto path = SKSE::log::log_file_in(a_directory, Plugin::NAME);
		if (const auto problem = SKSE::log::open_log_file(path)) {
			SKSE::log::error("failed to open the log file {}: {}", printable(path), *problem);
		}
	}
} // namespace

SKSE::log::LogDirectoryNotes InitializeLog()
{
	SKSE::log::LogDirectoryNotes notes;
	const auto directory = SKSE::log::log_directory(kGameFolderName, &notes);
	if (!directory) {
		SKSE::report_fatal(SKSE::messages::no_log_directory);
	}
	try {
		OpenLogFile(*directory);
	} catch (const std::exception& e) {
		SKSE::log::error("failed to open the log file in {}: {}", printable(*directory), e.what());
	}
	return notes;
}
