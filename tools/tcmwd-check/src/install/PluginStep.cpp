#include "install/PluginStep.h"

#include <fmt/format.h>

#include "install/Check.h"
#include "install/ModLines.h"
#include "install/PluginName.h"

namespace tcmwd::check
{
	namespace
	{
		// Archives named as a possible cause of a missing file.
		constexpr std::size_t archives_named = 3;
	} // namespace

	PluginFileFindings check_plugin_file(DataView& a_data, const std::optional<ManagedData>& a_managed,
	                                     MisplacedSearch& a_search, std::string_view a_exe)
	{
		const auto relative = fmt::format("Data/SKSE/Plugins/{}.dll", plugin_name);
		PluginFileFindings out;
		out.file = a_data.find(relative).file;
		out.installed = out.file.has_value();
		if (out.installed) {
			out.line = {"plugin file", Severity::ok, relative + DataView::origin_words(*out.file)};
			return out;
		}
		if (auto line = missing_from_mods(
		        a_data, a_managed, "plugin file", relative,
		        fmt::format("not installed: the game would run without the plugin ({} is in no enabled mod)",
		                    relative))) {
			out.line = std::move(*line);
			return out;
		}
		if (a_managed) {
			out.line = {"plugin file", Severity::problem,
			            fmt::format("not installed: the game would run without the plugin ({} is neither in an "
			                        "enabled mod of the profile {} nor in the game folder)",
			                        relative, a_managed->profile),
			            fmt::format("install the release archive with {} and enable it in the profile {}",
			                        a_managed->manager, a_managed->profile)};
		} else {
			out.line = {"plugin file", Severity::problem,
			            fmt::format("not installed: the game would run without the plugin ({} is not in the game "
			                        "folder)",
			                        relative),
			            "install the release archive with your mod manager; a mod manager with a virtual Data "
			            "folder, such as Mod Organizer 2, keeps the plugin elsewhere: then run tcmwd-check from "
			            "inside the mod manager, which shows it that folder, or name the manager's instance"};
		}
		const std::string name = fmt::format("{}.dll", plugin_name);
		static_cast<void>(add_misplaced(out.line, a_search, "plugin file", {name}, false, a_exe, out.misplaced));
		return out;
	}

	// An archive beside a file found nowhere may still hold it: the game opens none.
	ArchiveFindings check_archives(MisplacedSearch& a_search, const std::vector<std::string>& a_foundNowhere,
	                               std::string_view a_exe)
	{
		ArchiveFindings out;
		if (a_foundNowhere.empty()) {
			return out;
		}
		out.archives = a_search.archives();
		const auto& archives = out.archives;
		if (archives.empty()) {
			return out;
		}
		const auto words = archive_words(archives, a_foundNowhere, archives_named, a_exe);
		out.line = ReportLine{archives.size() == 1 ? "archive" : "archives", Severity::note, words.text, words.remedy};
		return out;
	}
} // namespace tcmwd::check
