#pragma once

// One line of the check's report: what it is about, how bad it is, what was found and what to do.

#include <cstdint>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	enum class Severity : std::uint8_t
	{
		ok,
		note,    // worth knowing; the plugin starts all the same
		problem, // the plugin would not start, or would end the game
	};

	struct ReportLine
	{
		std::string subject;
		Severity severity{Severity::ok};
		std::string text;
		std::string remedy; // what to do about it; empty when nothing needs doing
		// A problem that leaves the plugin starting all the same (a patch it would leave alone).
		bool starts_anyway{false};
	};

	// The remedy for a game file that is damaged or was changed.
	inline constexpr std::string_view verify_files =
	    "verify the game's files (Steam: the game's Properties, Installed Files, Verify integrity) or reinstall "
	    "the game";

	[[nodiscard]] std::string_view severity_name(Severity a_severity) noexcept;

	// The first line of a message the plugin shows: the report quotes only that.
	[[nodiscard]] std::string first_line(std::string_view a_message);
} // namespace tcmwd::check
