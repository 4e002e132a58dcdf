/*
 * Holds the wording and severity of the log lines written during start-up. Each function passes on
 * its a_loc, so a line can carry a source location supplied by the caller.
 */
#include "SKSE/StartLines.h"

namespace SKSE::log::start
{
	void version(std::string_view a_plugin, const REL::Version& a_version, std::source_location a_loc) noexcept
	{
		// The version's text is built inside the try because an exception leaving a noexcept
		// function would end the process.
		try {
			detail::write(spdlog::level::info, a_loc, "{} v{}", a_plugin, a_version.to_string("-"));
		} catch (...) {
			// no room for the version's text: the line is lost, not the start
		}
	}

	void folder_notes(const LogDirectoryNotes& a_notes, std::source_location a_loc) noexcept
	{
		// An empty problem means that there is nothing to note.
		if (!a_notes.folderNameProblem.empty()) {
			detail::write(spdlog::level::warn, a_loc, "game folder name not found ({}); using the fallback \"{}\"",
			              a_notes.folderNameProblem, fallback_game_folder);
		}
	}

	void interface_out_of_date(std::source_location a_loc) noexcept
	{
		detail::write(spdlog::level::warn, a_loc, "interface definition is out of date");
	}

	void host_interfaces_failed(std::string_view a_why, std::source_location a_loc) noexcept
	{
		detail::write(spdlog::level::err, a_loc, "failed to take the host's interfaces: {}", a_why);
	}

	void region_query_failed(std::uint32_t a_error, std::source_location a_loc) noexcept
	{
		// The code is padded to eight hex digits: 487 prints as 0x000001E7.
		detail::write(spdlog::level::err, a_loc, "VirtualQuery failed with code: 0x{:08X}", a_error);
	}

	void allocation_refused(std::uint32_t a_error, std::source_location a_loc) noexcept
	{
		// This is a warning because the trampoline's search goes on to the next region after a
		// refusal, whereas a failed query ends it.
		detail::write(spdlog::level::warn, a_loc, "VirtualAlloc failed with code: 0x{:08X}", a_error);
	}

	void load_failed(std::string_view a_why, std::source_location a_loc) noexcept
	{
		detail::write(spdlog::level::critical, a_loc, "load failed: {}", a_why);
	}
} // namespace SKSE::log::start
