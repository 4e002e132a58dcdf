#include "install/Checker.h"

#include <fmt/format.h>

#include "base/Files.h"

namespace tcmwd::check
{
	namespace
	{
		// Archives named as a possible cause of a missing file.
		constexpr std::size_t archives_named = 3;
	} // namespace

	void Checker::check_plugin_file()
	{
		const auto relative = fmt::format("Data/SKSE/Plugins/{}.dll", plugin_name);
		_report.installed = find_ignoring_case(_options.folder, relative).has_value();
		if (_report.installed) {
			add("plugin file", Severity::ok, relative);
		} else {
			add("plugin file", Severity::problem,
			    fmt::format("not installed: the game would run without the plugin ({} is not in the game "
			                "folder)",
			                relative),
			    "install the release archive with your mod manager; a mod manager with a virtual Data folder, "
			    "such as Mod Organizer 2, keeps the plugin elsewhere: then run tcmwd-check from inside the "
			    "mod manager, which shows it that folder");
			const std::string name = fmt::format("{}.dll", plugin_name);
			static_cast<void>(say_misplaced("plugin file", {name}, false));
		}
	}

	// An archive beside a file found nowhere may still hold it: the game opens none.
	void Checker::check_archives()
	{
		if (_foundNowhere.empty()) {
			return;
		}
		_report.archives = _search.archives();
		const auto& archives = _report.archives;
		if (archives.empty()) {
			return;
		}
		const auto words = archive_words(archives, _foundNowhere, archives_named, executable_shown());
		add(archives.size() == 1 ? "archive" : "archives", Severity::note, words.text, words.remedy);
	}
} // namespace tcmwd::check
