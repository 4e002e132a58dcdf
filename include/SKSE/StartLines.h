#pragma once

// The lines the plugin's start writes to its log, each written where its occasion arises (the load
// entry point, the taking of the host's interfaces, the trampoline's search for room) and with the
// caller's source location. Their words are kept here, in one place, as the log's reader knows them.

#include <cstdint>
#include <source_location>
#include <string_view>

#include "REL/Version.h"
#include "SKSE/Logger.h"

namespace SKSE::log::start
{
	// The first line of every run: the plugin's name and version.
	void version(std::string_view a_plugin, const REL::Version& a_version,
	             std::source_location a_loc = std::source_location::current()) noexcept;

	// After the version line: why the log is in the fallback folder, when it is.
	void folder_notes(const LogDirectoryNotes& a_notes,
	                  std::source_location a_loc = std::source_location::current()) noexcept;

	// The host offers a newer form of one of its interfaces than the plugin knows.
	void interface_out_of_date(std::source_location a_loc = std::source_location::current()) noexcept;

	void host_interfaces_failed(std::string_view a_why,
	                            std::source_location a_loc = std::source_location::current()) noexcept;

	// The trampoline's search for room near the game's code: a region the system cannot describe
	// ends it, a block the system refuses sends it on.
	void region_query_failed(std::uint32_t a_error,
	                         std::source_location a_loc = std::source_location::current()) noexcept;
	void allocation_refused(std::uint32_t a_error,
	                        std::source_location a_loc = std::source_location::current()) noexcept;

	// Something escaped the load entry point.
	void load_failed(std::string_view a_why, std::source_location a_loc = std::source_location::current()) noexcept;
} // namespace SKSE::log::start
