#include "install/ModLines.h"

#include <string>

#include <fmt/format.h>

namespace tcmwd::check
{
	std::optional<ReportLine> missing_from_mods(DataView& a_data, const std::optional<ManagedData>& a_managed,
	                                            std::string_view a_subject, std::string_view a_relative,
	                                            std::string_view a_text)
	{
		if (!a_managed) {
			return std::nullopt;
		}
		const auto lookup = a_data.find(a_relative);
		const auto& managed = *a_managed;
		if (!lookup.disabled.empty()) {
			return ReportLine{
			    std::string{a_subject}, Severity::problem,
			    fmt::format("{}: it lies only in the disabled mod{} {} of the profile {}", a_text,
			                lookup.disabled.size() == 1 ? "" : "s", fmt::join(lookup.disabled, ", "), managed.profile),
			    fmt::format("enable the mod {} in {} (tick it in the left pane of the profile {}); enabling it mends "
			                "this",
			                lookup.disabled.front(), managed.manager, managed.profile)};
		}
		if (!lookup.mohidden.empty()) {
			return ReportLine{
			    std::string{a_subject}, Severity::problem,
			    fmt::format("{}: the mod {} holds it hidden ({} renamed it to end in .mohidden)", a_text,
			                lookup.mohidden.front(), managed.manager),
			    fmt::format("unhide the file in {} (the mod's Filetree tab, \"Un-Hide\")", managed.manager)};
		}
		return std::nullopt;
	}
} // namespace tcmwd::check
