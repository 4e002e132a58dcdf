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
} // namespace tcmwd::check
