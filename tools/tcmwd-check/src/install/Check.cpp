/*
 * Answers whether a report's findings allow a start, and gives the fixed words for runtimes,
 * library states and id uses. The two verdict methods read nothing but the findings, so their
 * answer is worth something once the steps have added their lines.
 */
#include "install/Check.h"

#include <algorithm>

#include <fmt/format.h>

#include "REL/GameNames.h"

namespace tcmwd::check
{
	// A problem marked starts_anyway does not count here but does in all_clear, so a report can
	// start without being all clear. With no findings both are true.
	bool CheckReport::would_start() const noexcept
	{
		return std::none_of(findings.begin(), findings.end(),
		                    [](const ReportLine& f) { return f.severity == Severity::problem && !f.starts_anyway; });
	}

	bool CheckReport::all_clear() const noexcept
	{
		return std::none_of(findings.begin(), findings.end(),
		                    [](const ReportLine& f) { return f.severity == Severity::problem; });
	}

	std::string extender_library(REL::Runtime a_runtime, const REL::Version& a_version)
	{
		const auto prefix =
		    a_runtime == REL::Runtime::VR ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
		// A fourth version number is left out: 1.6.1170.0 ends in _1_6_1170.dll.
		return fmt::format("{}{}_{}_{}.dll", prefix, a_version.major(), a_version.minor(), a_version.patch());
	}

	std::string_view runtime_name(REL::Runtime a_runtime) noexcept
	{
		return REL::for_runtime<std::string_view>(a_runtime, "Special Edition", "Anniversary Edition", "Skyrim VR");
	}

	std::string_view runtime_code(REL::Runtime a_runtime) noexcept
	{
		return REL::for_runtime<std::string_view>(a_runtime, "SE", "AE", "VR");
	}

	std::string_view library_status_name(LibraryStatus a_status) noexcept
	{
		switch (a_status) {
		case LibraryStatus::ok:
			return "ok";
		case LibraryStatus::missing:
			return "missing";
		case LibraryStatus::unreadable:
			return "unreadable";
		case LibraryStatus::wrong_format:
			return "wrong format";
		case LibraryStatus::version_mismatch:
			return "version mismatch";
		case LibraryStatus::truncated:
			return "truncated";
		// Both states share the words after the switch, which also answer for a value outside the
		// enumerators.
		case LibraryStatus::damaged:
		case LibraryStatus::no_table:
			break;
		}
		return "damaged";
	}

	std::string_view id_use_name(Hooks::IdUse a_use) noexcept
	{
		switch (a_use) {
		case Hooks::IdUse::log_folder:
			return "log folder";
		case Hooks::IdUse::image_load:
			return "start-up";
		case Hooks::IdUse::installation:
			return "hook installation";
		case Hooks::IdUse::first_use:
			break;
		}
		return "first use";
	}
} // namespace tcmwd::check
