/*
 * Turns what the mods hold of one file into a single problem line with its remedy. The lookup's
 * lists are tried in turn, disabled, hidden, then packed badly, and the first that is not empty
 * decides, so a file in several of them still gets one line.
 */
#include "install/ModLines.h"

#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/Utf8.h"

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
		// The text names all the disabled mods, the remedy just the first, since enabling one is
		// enough: for A and B it reads "mods A, B" and says to enable A.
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
		if (!lookup.packed_badly.empty()) {
			const auto& badly = lookup.packed_badly.front();
			// Data/SKSE/Plugins/x.dll has this prefix and is worded as a Data folder inside the
			// mod; other paths are worded as SKSE/Plugins too deep. The slash keeps a folder such
			// as DataOld out of the first case.
			const bool dataInside = badly.found.starts_with("Data/");
			return ReportLine{
			    std::string{a_subject}, Severity::problem,
			    fmt::format("{}: the mod {} holds it as {}, where the game never sees it: the mod was packed with {}",
			                a_text, badly.mod, visible_field(badly.found),
			                dataInside ? "a Data folder of its own around its files, and the manager lays the mod's "
			                             "folder over Data"
			                           : "its SKSE/Plugins one level too deep"),
			    fmt::format("reinstall the mod {} in {} and, in its installer, make the folder that holds SKSE the "
			                "mod's top (right-click it, \"Set data directory\"), or install a copy of the mod that "
			                "is packed right; leave the files of the mods folder as the manager keeps them",
			                badly.mod, managed.manager)};
		}
		return std::nullopt;
	}
} // namespace tcmwd::check
