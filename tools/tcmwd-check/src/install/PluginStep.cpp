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
		_report.plugin_file = _data.find(relative).file;
		_report.installed = _report.plugin_file.has_value();
		if (_report.installed) {
			add("plugin file", Severity::ok, relative + DataView::origin_words(*_report.plugin_file));
		} else if (!say_missing_from_mods(
		               "plugin file", relative,
		               fmt::format("not installed: the game would run without the plugin ({} is in no enabled mod)",
		                           relative))) {
			if (_options.managed) {
				add("plugin file", Severity::problem,
				    fmt::format("not installed: the game would run without the plugin ({} is neither in an "
				                "enabled mod of the profile {} nor in the game folder)",
				                relative, _options.managed->profile),
				    fmt::format("install the release archive with {} and enable it in the profile {}",
				                _options.managed->manager, _options.managed->profile));
			} else {
				add("plugin file", Severity::problem,
				    fmt::format("not installed: the game would run without the plugin ({} is not in the game "
				                "folder)",
				                relative),
				    "install the release archive with your mod manager; a mod manager with a virtual Data "
				    "folder, such as Mod Organizer 2, keeps the plugin elsewhere: then run tcmwd-check from "
				    "inside the mod manager, which shows it that folder, or name the manager's instance");
			}
			const std::string name = fmt::format("{}.dll", plugin_name);
			static_cast<void>(say_misplaced("plugin file", {name}, false));
		}
	}

	// A file the game needs that the manager's enabled mods do not show it: one that lies only in a
	// disabled mod, or that the manager hides, is named with the way to mend it.
	bool Checker::say_missing_from_mods(std::string_view a_subject, std::string_view a_relative,
	                                    std::string_view a_text)
	{
		if (!_options.managed) {
			return false;
		}
		const auto lookup = _data.find(a_relative);
		const auto& managed = *_options.managed;
		if (!lookup.disabled.empty()) {
			add(std::string{a_subject}, Severity::problem,
			    fmt::format("{}: it lies only in the disabled mod{} {} of the profile {}", a_text,
			                lookup.disabled.size() == 1 ? "" : "s", fmt::join(lookup.disabled, ", "), managed.profile),
			    fmt::format("enable the mod {} in {} (tick it in the left pane of the profile {}); enabling it mends "
			                "this",
			                lookup.disabled.front(), managed.manager, managed.profile));
			return true;
		}
		if (!lookup.mohidden.empty()) {
			add(std::string{a_subject}, Severity::problem,
			    fmt::format("{}: the mod {} holds it hidden ({} renamed it to end in .mohidden)", a_text,
			                lookup.mohidden.front(), managed.manager),
			    fmt::format("unhide the file in {} (the mod's Filetree tab, \"Un-Hide\")", managed.manager));
			return true;
		}
		return false;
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
