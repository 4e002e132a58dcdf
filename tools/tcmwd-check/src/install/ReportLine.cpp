/*
 * Gives severities their names in the report and cuts a message down to its first line.
 */
#include "install/ReportLine.h"

namespace tcmwd::check
{
	std::string_view severity_name(Severity a_severity) noexcept
	{
		switch (a_severity) {
		case Severity::ok:
			return "ok";
		case Severity::note:
			return "note";
		case Severity::problem:
			break;
		}
		return "problem";
	}

	std::string first_line(std::string_view a_message)
	{
		// Without a line break find gives npos, and substr then takes the whole message.
		return std::string{a_message.substr(0, a_message.find('\n'))};
	}
} // namespace tcmwd::check
