/*
 * Turns the judgement of the plugin's file into report lines. check_plugin_file looks the library
 * up in the data view, has read_plugin_file judge it, and then takes one of three ways: an
 * installed plugin gets its version line and perhaps a note, a file that is not the plugin gets a
 * problem line, and a missing one is looked for in the mods and then in wrong places.
 * check_archives takes the names of files found nowhere and reports archives that may hold them,
 * using the same kind of search object.
 */
#include "install/PluginStep.h"

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "REL/Version.h"
#include "base/Files.h"
#include "base/RegularFile.h"
#include "base/SystemFiles.h"
#include "base/Utf8.h"
#include "install/Check.h"
#include "install/ModLines.h"
#include "install/PluginName.h"

namespace tcmwd::check
{
	namespace
	{
		// Archives named as a possible cause of a missing file.
		constexpr std::size_t archives_named = 3;
		// The checker is released with the plugin, and knows that release's needs.
		constexpr std::string_view checker_version = TCMWD_PLUGIN_VERSION;

		// The plugin's line: its file and the version it declares, and a note when this checker is of
		// another release.
		[[nodiscard]] std::vector<ReportLine> plugin_lines(const PluginFile& a_file, std::string_view a_shown,
		                                                   std::string_view a_origin, const DataFile& a_from,
		                                                   const std::optional<ManagedData>& a_managed)
		{
			// Gives one or two lines, the ok line first and the optional note second;
			// check_plugin_file relies on that order and count.
			const auto& file = a_file;
			std::vector<ReportLine> lines;
			const auto version = file.version ? file.version->to_string(".") : std::string{"?"};
			// Without a ProductVersion the declared version stands in, so the two are equal and
			// the short form is used. The comparison is of text: "1.2" and "1.2.0" count as
			// different and both are shown.
			const auto product = file.product_version.value_or(version);
			lines.push_back({"plugin file", Severity::ok,
			                 product == version ? fmt::format("{} (version {}){}", a_shown, version, a_origin)
			                                    : fmt::format("{} (version {}; its ProductVersion says {}){}", a_shown,
			                                                  version, visible_field(product), a_origin)});
			// Widened character by character, which suits a version of ASCII digits and dots.
			const auto own = REL::parse_product_version(std::wstring(checker_version.begin(), checker_version.end()));
			// No note without two versions to compare, or when they are equal. Past this point a
			// plugin that is not newer is therefore older.
			if (!file.version || !own || *file.version == *own) {
				return lines;
			}
			// With a checker of 1.2.0, a plugin of 1.3.0 is newer and one of 1.1.0 is older.
			const bool newer = *own < *file.version;
			// An older copy packed inside another mod that wins over the plugin's own: that mod is the cause.
			if (!newer && a_managed && a_from.mod && !a_from.overwrite && !a_from.hides.empty()) {
				// The remedy is about priority between mods, so it needs a known manager, a copy
				// that comes from a mod and not from the overwrite folder, and at least one copy
				// that it hides. The condition also guards the dereferences of a_managed and
				// a_from.mod below. One hidden copy reads "the mod A", two read "the mods A, B".
				lines.push_back(
				    {"plugin file", Severity::note,
				     fmt::format("the plugin is version {}, older than this checker's {}: the older copy in the mod {} "
				                 "wins over the copy in the mod{} {}, and the plugin may lack what this checker's "
				                 "release mends",
				                 version, checker_version, *a_from.mod, a_from.hides.size() == 1 ? "" : "s",
				                 fmt::join(a_from.hides, ", ")),
				     fmt::format("in {}, give the plugin's own mod a higher priority than the mod {} (drag it below "
				                 "that mod in the left pane of the profile {}), or hide the older copy in the mod {} "
				                 "(its Filetree tab, \"Hide\")",
				                 a_managed->manager, *a_from.mod, a_managed->profile, *a_from.mod)});
				return lines;
			}
			// The general case: a newer plugin calls for another checker, an older one for another
			// plugin.
			lines.push_back(
			    {"plugin file", Severity::note,
			     fmt::format("the plugin is version {}, {} than this checker's {}: {}", version,
			                 newer ? "newer" : "older", checker_version,
			                 newer ? "this checker may not know all that the plugin needs"
			                       : "the plugin may lack what this checker's release mends"),
			     newer ? "use the checker of the plugin's release"
			           : fmt::format("install the plugin's release {} with your mod manager", checker_version)});
			return lines;
		}

		// A file of the plugin's name that the host would not load: the game runs without the plugin.
		[[nodiscard]] ReportLine not_the_plugin_line(const PluginFile& a_file, std::string_view a_shown,
		                                             const std::filesystem::path& a_path)
		{
			// Meant for a status other than ok and missing; for those two the line comes back as
			// default-constructed, with no words about the file.
			const auto& file = a_file;
			ReportLine line;
			constexpr std::string_view without = "the game would run without the plugin";
			constexpr std::string_view reinstall = "download the release archive again and install it with your mod "
			                                       "manager, over this file";
			switch (file.status) {
			case PluginFileStatus::empty:
				line = ReportLine{
				    "plugin file", Severity::problem,
				    fmt::format("{} is empty (0 bytes), not the plugin: {}", a_shown, without),
				    "install the release archive again with your mod manager (a download or a copy was broken off)"};
				return line;
			case PluginFileStatus::cut_short:
				// needed is set only when the headers could be parsed and the sections reach past
				// the end, as with 1000 bytes where 1536 are needed. Without it the headers
				// themselves are broken off, and no needed size can be given.
				line = ReportLine{
				    "plugin file", Severity::problem,
				    file.needed
				        ? fmt::format("{} is cut short ({} bytes, its sections need {}), not the whole plugin: {}",
				                      a_shown, file.size, *file.needed, without)
				        : fmt::format("{} is cut short ({} bytes: it starts as a Windows library, but its "
				                      "headers are not all there), not the whole plugin: {}",
				                      a_shown, file.size, without),
				    "install the release archive again with your mod manager (a download or a copy was broken off)"};
				return line;
			case PluginFileStatus::not_pe:
				line = ReportLine{
				    "plugin file", Severity::problem,
				    fmt::format("{} is not a Windows library (it does not start as one: a web page or a text saved "
				                "under the plugin's name?), not the plugin: {}",
				                a_shown, without),
				    std::string{reinstall}};
				return line;
			case PluginFileStatus::not_x64:
				line = ReportLine{
				    "plugin file", Severity::problem,
				    fmt::format("{} is a Windows library for another processor (32-bit, or not x86), not the plugin, "
				                "a 64-bit x86 library: {}",
				                a_shown, without),
				    std::string{reinstall}};
				return line;
			case PluginFileStatus::not_dll:
				line = ReportLine{
				    "plugin file", Severity::problem,
				    fmt::format("{} is a Windows program, not a library (its header does not mark it a DLL), not the "
				                "plugin: {}",
				                a_shown, without),
				    std::string{reinstall}};
				return line;
			case PluginFileStatus::other_dll: {
				// The order matters. When the version export is missing, named is unset as well,
				// so asking for named first would blame cut-off version data for a name that is
				// not exported. With all exports present, an unset named means that the version
				// data was not there in full. The name is raw bytes from the file, hence
				// visible_field.
				const auto why =
				    !file.missing_exports.empty()
				        ? fmt::format("it does not export {}", fmt::join(file.missing_exports, ", "))
				    : file.named ? fmt::format("its version data names \"{}\"", visible_field(*file.named))
				                 : fmt::format("its version data, {}, is not all in the file: the file is cut short",
				                               version_export);
				line = ReportLine{"plugin file", Severity::problem,
				                  fmt::format("{} is another library, not the plugin ({}): {}", a_shown, why, without),
				                  std::string{reinstall}};
				return line;
			}
			case PluginFileStatus::folder:
				line = ReportLine{
				    "plugin file", Severity::problem,
				    fmt::format("{} is a folder, not the plugin's file: {}", a_shown, without),
				    "remove that folder (the plugin's file goes into Data/SKSE/Plugins itself), then install the "
				    "release archive with your mod manager"};
				return line;
			case PluginFileStatus::dangling_link: {
				std::error_code error;
				// Reads one link only, so the target shown may be relative or itself a link. The
				// error_code form does not throw; if the link cannot be read, the line leaves the
				// target out.
				const auto target = std::filesystem::read_symlink(a_path, error);
				line = ReportLine{
				    "plugin file", Severity::problem,
				    error ? fmt::format("{} is a link whose target is not there: {}", a_shown, without)
				          : fmt::format("{} is a link to {}, which is not there: {}", a_shown,
				                        visible_field(utf8(target)), without),
				    "deploy the plugin's mod again in your mod manager (a mod manager that deploys links lost its "
				    "target), or remove the link and install the release archive"};
				return line;
			}
			case PluginFileStatus::unreadable:
				// status_of gives unreadable for both a name that is no file and a refused read,
				// so the state has to tell them apart. Permissions would be the wrong remedy for a
				// FIFO.
				if (file.state == FileState::not_a_file) {
					line =
					    ReportLine{"plugin file", Severity::problem,
					               fmt::format("{} is not a file (a FIFO, a device or a socket), and is not read: {}",
					                           a_shown, without),
					               "remove it, then install the release archive with your mod manager"};
					return line;
				}
				// The error comes from opening the file, or is the not_enough_memory that
				// read_plugin_file sets.
				line = ReportLine{
				    "plugin file", Severity::problem,
				    fmt::format("{} cannot be read ({}): {}", a_shown, system_words(file.error), without),
				    "give your user the right to read the file and the folders above it (its permissions), or install "
				    "the release archive again"};
				return line;
			case PluginFileStatus::ok:
			case PluginFileStatus::missing:
				break;
			}
			return line;
		}
	} // namespace

	PluginFileFindings check_plugin_file(DataView& a_data, const std::optional<ManagedData>& a_managed,
	                                     const std::filesystem::path& a_gameFolder, MisplacedSearch& a_search,
	                                     std::string_view a_exe)
	{
		// Written relative to the game folder with forward slashes; it serves both as the key for
		// the data view and as the name shown in the report.
		const auto relative = fmt::format("Data/SKSE/Plugins/{}.dll", plugin_name);
		PluginFileFindings out;
		out.file = a_data.find(relative).file;
		// Where no name matches, the name itself in the real Data tells a folder that cannot be looked
		// into from one that does not hold the file.
		const auto path =
		    out.file ? out.file->path : a_gameFolder / path_from_utf8(relative).value_or(std::filesystem::path{});
		// The file is read even when the data view found none: the result then tells missing from
		// unreadable, a folder or a dangling link.
		out.plugin = read_plugin_file(path, plugin_name);
		out.installed = out.plugin.status == PluginFileStatus::ok;
		const auto origin = out.file ? DataView::origin_words(*out.file) : std::string{};
		// The origin is joined on here for the problem lines. plugin_lines takes the two apart,
		// since it puts the version between them.
		const auto shown = relative + origin;
		if (out.installed) {
			auto lines = plugin_lines(out.plugin, relative, origin, out.file.value_or(DataFile{}), a_managed);
			// The front is moved out first, and the back only when there are two lines: with one
			// line both are the same element, already moved from.
			out.line = std::move(lines.front());
			if (lines.size() > 1) {
				out.note = std::move(lines.back());
			}
			return out;
		}
		// Something stands under the plugin's name but is not the plugin. That is the finding, so
		// neither the mods nor the wrong places are searched.
		if (out.plugin.status != PluginFileStatus::missing) {
			out.line = not_the_plugin_line(out.plugin, shown, path);
			return out;
		}
		// A line from here is final: the general remedy and the search for misplaced copies below
		// are both skipped.
		if (auto line = missing_from_mods(
		        a_data, a_managed, "plugin file", relative,
		        fmt::format("not installed: the game would run without the plugin ({} is in no enabled mod)",
		                    relative))) {
			out.line = std::move(*line);
			return out;
		}
		// With a managed profile the text can name the manager and the profile. Without one, the
		// file may still lie in a virtual Data folder that this run does not see, so the remedy
		// says how to have it looked at.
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
		// The bare file name, without Data/SKSE/Plugins, because a misplaced copy lies under some
		// other folder.
		const std::string name = fmt::format("{}.dll", plugin_name);
		// Comes after out.line is set, since the line is handed over along with out.misplaced. The
		// returned value is dropped on purpose; nothing below depends on it.
		static_cast<void>(add_misplaced(out.line, a_search, "plugin file", {name}, false, a_exe, out.misplaced));
		return out;
	}

	// An archive beside a file found nowhere may still hold it: the game opens none.
	ArchiveFindings check_archives(MisplacedSearch& a_search, const std::vector<std::string>& a_foundNowhere,
	                               std::string_view a_exe)
	{
		ArchiveFindings out;
		// With nothing missing the search is not asked for archives at all, and both the list and
		// the line stay empty.
		if (a_foundNowhere.empty()) {
			return out;
		}
		out.archives = a_search.archives();
		const auto& archives = out.archives;
		// No archives means no line, not a line saying so.
		if (archives.empty()) {
			return out;
		}
		// archives_named is passed as the limit for the wording; out.archives still carries the
		// whole list. The label follows the count: one gives "archive", two or more "archives".
		const auto words = archive_words(archives, a_foundNowhere, archives_named, a_exe);
		out.line = ReportLine{archives.size() == 1 ? "archive" : "archives", Severity::note, words.text, words.remedy};
		return out;
	}
} // namespace tcmwd::check
