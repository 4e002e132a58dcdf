#include "install/Checker.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/Files.h"
#include "base/SystemFiles.h"
#include "base/Utf8.h"
#include "install/PluginFile.h"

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
		const auto found = find_ignoring_case(_options.folder, relative);
		// Where no name matches, the name itself tells a folder that cannot be looked into from one
		// that does not hold the file.
		const auto path = found ? *found : _options.folder / path_from_utf8(relative).value_or(std::filesystem::path{});
		auto& file = _report.plugin_file;
		file = read_plugin_file(path, plugin_name);
		_report.installed = file.status == PluginFileStatus::ok;
		const auto& shown = relative;
		if (file.status == PluginFileStatus::missing) {
			add("plugin file", Severity::problem,
			    fmt::format("not installed: the game would run without the plugin ({} is not in the game "
			                "folder)",
			                relative),
			    "install the release archive with your mod manager; a mod manager with a virtual Data folder, "
			    "such as Mod Organizer 2, keeps the plugin elsewhere: then run tcmwd-check from inside the "
			    "mod manager, which shows it that folder");
			const std::string name = fmt::format("{}.dll", plugin_name);
			static_cast<void>(say_misplaced("plugin file", {name}, false));
			return;
		}
		if (file.status != PluginFileStatus::ok) {
			say_not_the_plugin(shown, path);
			return;
		}
		describe_plugin_version(shown);
	}

	// The plugin's line: its file and the version it declares, and a note when this checker is of
	// another release.
	void Checker::describe_plugin_version(std::string_view a_shown)
	{
		const auto& file = _report.plugin_file;
		const auto version = file.version ? file.version->to_string(".") : std::string{"?"};
		const auto product = file.product_version.value_or(version);
		add("plugin file", Severity::ok,
		    product == version
		        ? fmt::format("{} (version {})", a_shown, version)
		        : fmt::format("{} (version {}; its ProductVersion says {})", a_shown, version, visible_field(product)));
		const auto own = REL::parse_product_version(std::wstring(checker_version.begin(), checker_version.end()));
		if (!file.version || !own || *file.version == *own) {
			return;
		}
		const bool newer = *own < *file.version;
		add("plugin file", Severity::note,
		    fmt::format("the plugin is version {}, {} than this checker's {}: {}", version, newer ? "newer" : "older",
		                checker_version,
		                newer ? "this checker may not know all that the plugin needs"
		                      : "the plugin may lack what this checker's release mends"),
		    newer ? "use the checker of the plugin's release"
		          : fmt::format("install the plugin's release {} with your mod manager", checker_version));
	}

	// A file of the plugin's name that the host would not load: the game runs without the plugin.
	void Checker::say_not_the_plugin(std::string_view a_shown, const std::filesystem::path& a_path)
	{
		const auto& file = _report.plugin_file;
		constexpr std::string_view without = "the game would run without the plugin";
		constexpr std::string_view reinstall = "download the release archive again and install it with your mod "
		                                       "manager, over this file";
		switch (file.status) {
		case PluginFileStatus::empty:
			add("plugin file", Severity::problem,
			    fmt::format("{} is empty (0 bytes), not the plugin: {}", a_shown, without),
			    "install the release archive again with your mod manager (a download or a copy was broken off)");
			return;
		case PluginFileStatus::not_pe:
			add("plugin file", Severity::problem,
			    fmt::format("{} is not a Windows library (it does not start as one: a web page or a text saved "
			                "under the plugin's name?), not the plugin: {}",
			                a_shown, without),
			    std::string{reinstall});
			return;
		case PluginFileStatus::not_x64:
			add("plugin file", Severity::problem,
			    fmt::format("{} is a Windows library for another processor (32-bit, or not x86), not the plugin, "
			                "a 64-bit x86 library: {}",
			                a_shown, without),
			    std::string{reinstall});
			return;
		case PluginFileStatus::not_dll:
			add("plugin file", Severity::problem,
			    fmt::format("{} is a Windows program, not a library (its header does not mark it a DLL), not the "
			                "plugin: {}",
			                a_shown, without),
			    std::string{reinstall});
			return;
		case PluginFileStatus::other_dll: {
			const auto why = !file.missing_exports.empty()
			                     ? fmt::format("it does not export {}", fmt::join(file.missing_exports, ", "))
			                 : file.named
			                     ? fmt::format("its version data names \"{}\"", visible_field(*file.named))
			                     : fmt::format("its version data, {}, is not all in the file: the file is cut short",
			                                   version_export);
			add("plugin file", Severity::problem,
			    fmt::format("{} is another library, not the plugin ({}): {}", a_shown, why, without),
			    std::string{reinstall});
			return;
		}
		case PluginFileStatus::folder:
			add("plugin file", Severity::problem,
			    fmt::format("{} is a folder, not the plugin's file: {}", a_shown, without),
			    "remove that folder (the plugin's file goes into Data/SKSE/Plugins itself), then install the "
			    "release archive with your mod manager");
			return;
		case PluginFileStatus::dangling_link: {
			std::error_code error;
			const auto target = std::filesystem::read_symlink(a_path, error);
			add("plugin file", Severity::problem,
			    error ? fmt::format("{} is a link whose target is not there: {}", a_shown, without)
			          : fmt::format("{} is a link to {}, which is not there: {}", a_shown, visible_field(utf8(target)),
			                        without),
			    "deploy the plugin's mod again in your mod manager (a mod manager that deploys links lost its "
			    "target), or remove the link and install the release archive");
			return;
		}
		case PluginFileStatus::unreadable:
			if (file.state == FileState::not_a_file) {
				add("plugin file", Severity::problem,
				    fmt::format("{} is not a file (a FIFO, a device or a socket), and is not read: {}", a_shown,
				                without),
				    "remove it, then install the release archive with your mod manager");
				return;
			}
			add("plugin file", Severity::problem,
			    fmt::format("{} cannot be read ({}): {}", a_shown, system_words(file.error), without),
			    "give your user the right to read the file and the folders above it (its permissions), or install "
			    "the release archive again");
			return;
		case PluginFileStatus::ok:
		case PluginFileStatus::missing:
			break;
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
