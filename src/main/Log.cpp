#include "Log.h"

#include <exception>

#include <fmt/format.h>

#include "PluginVersion.h"
#include "REL/Unicode.h"
#include "SKSE/Logger.h"
#include "SKSE/Report.h"

namespace
{
	std::string printable(const std::filesystem::path& a_path)
	{
		auto text = REL::utf16_to_utf8(a_path.native());
		return text ? std::move(*text) : std::string{"<unicode conversion error>"};
	}

	// The log is not worth the game: whatever keeps the file from opening is told on the logger in
	// place, and the plugin goes on with its lines there.
	void OpenLogFile(const std::filesystem::path& a_directory)
	{
		const auto name = REL::acp_to_utf16(fmt::format("{}.log", Plugin::NAME));
		if (!name) {
			SKSE::log::error("failed to open the log file in {}: its name is not in the file-system code page",
			                 printable(a_directory));
			return;
		}
		const auto path = a_directory / *name;
		if (const auto problem = SKSE::log::open_log_file(path)) {
			SKSE::log::error("failed to open the log file {}: {}", printable(path), *problem);
		}
	}
} // namespace

SKSE::log::LogDirectoryNotes InitializeLog()
{
	SKSE::log::LogDirectoryNotes notes;
	const auto directory = SKSE::log::log_directory(&notes);
	if (!directory) {
		SKSE::report_fatal("Failed to find standard logging directory");
	}
	try {
		OpenLogFile(*directory);
	} catch (const std::exception& e) {
		SKSE::log::error("failed to open the log file in {}: {}", printable(*directory), e.what());
	}
	return notes;
}
