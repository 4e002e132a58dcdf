/*
 * Turns what the plugin's loader found in the address library file into report lines, with a
 * wording and a remedy for each kind of fault. check_address_library asks the view of Data for the
 * file, has check_library read it, and picks the branch by the fault. A file that loads goes on to
 * check_ids, which looks the plugin's ids up in its table; a missing one goes to
 * say_library_missing, which searches elsewhere or explains the neighbouring files. The helpers
 * write into one shared LibraryStepFindings, and its library field must be filled before they run,
 * because they take the name and the table from it.
 */
#include "install/LibraryStep.h"

#include <algorithm>

#include <fmt/format.h>

#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabaseMessages.h"
#include "SKSE/LogPlace.h"
#include "base/RegularFile.h"
#include "base/SystemFiles.h"
#include "base/Utf8.h"
#include "install/FileWords.h"
#include "install/ModLines.h"

namespace tcmwd::check
{
	namespace
	{
		// Address library files named when the plugin's own is missing; a pack holds dozens.
		constexpr std::size_t library_files_named = 3;

		// The remedy for the missing ids that end the game. The log folder's id gets none, as the
		// plugin carries on without it.
		constexpr std::string_view newer_release =
		    "this address library lacks an id the plugin needs: look for a newer release of the "
		    "address library or of this plugin for your game version";

		// The result is a noun phrase that callers put after "install" or "download and install",
		// so it must not bring a verb or a full stop of its own.
		[[nodiscard]] std::string library_package(REL::Runtime a_runtime, const REL::Version& a_version)
		{
			switch (a_runtime) {
			case REL::Runtime::VR:
				return fmt::format("\"VR Address Library for SKSEVR\" (the file for game version {})",
				                   a_version.to_string("."));
			case REL::Runtime::AE:
				return fmt::format("\"Address Library for SKSE Plugins\", the Anniversary Edition file for game "
				                   "version {}",
				                   a_version.to_string("."));
			case REL::Runtime::SE:
				break;
			}
			return fmt::format("\"Address Library for SKSE Plugins\", the Special Edition file for game version {}",
			                   a_version.to_string("."));
		}

		struct LibraryFilesWords
		{
			// Either empty or starting with "; ", so that it can be appended straight after the
			// fatal message in the same sentence.
			std::string text;
			std::optional<std::string> remedy; // when the files there say a better one than installing
		};

		// Why the plugin's address library file is missing, from the files that are there.
		[[nodiscard]] LibraryFilesWords describe_library_files(const LibraryFiles& a_files, REL::Runtime a_runtime,
		                                                       const REL::Version& a_version)
		{
			const auto runtime = a_runtime;
			const auto& version = a_version;
			const auto& files = a_files;
			// With no files the text stays empty and the caller uses its install remedy. The
			// return also guards the front() below; library_files_named must stay above zero for
			// the same reason, or a non-zero count could come with an empty nearest list.
			if (files.count == 0) {
				return {};
			}
			std::string names;
			for (std::size_t i = 0; i < files.nearest.size(); ++i) {
				const auto& file = files.nearest[i];
				names += fmt::format("{}{}, the {} file for game version {}", i == 0 ? "" : "; ",
				                     visible_field(file.name), runtime_name(file.edition), file.version.to_string("."));
				// A text file has no header version, so it gets no bracket. A binary file gets one
				// when its name and header disagree, as in a file named for one version whose
				// header gives another.
				if (file.header_version && *file.header_version != file.version) {
					names += fmt::format(" (its header says {})", file.header_version->to_string("."));
				}
				if (!file.mod.empty()) {
					names += file.mod == overwrite_layer ? std::string{", from the overwrite folder"}
					                                     : fmt::format(", from the mod {}", file.mod);
				}
			}
			// When the files named are all there are, no count is given. With 40 files and three
			// kept, the text gives the count of 40 and then the three names.
			std::string text = files.count == files.nearest.size()
			                       ? fmt::format("; the folder holds {}", names)
			                       : fmt::format("; the folder holds {} address library files, the nearest to {}: {}",
			                                     files.count, version.to_string("."), names);
			// The verdict rests on this file alone, which relies on library_files_in putting the
			// nearest first.
			const auto& nearest = files.nearest.front();
			const bool sameEdition = nearest.edition == runtime;
			const auto that = files.nearest.size() == 1 ? "that file is" : "the nearest is";
			// This test must come before the one on the version alone, which takes for granted
			// that the edition differs.
			if (nearest.version == version && sameEdition) {
				// Renamed by hand, or from another package's page: the right file under the wrong name.
				const auto wanted = REL::address_library_path(runtime, version);
				text += fmt::format(": {} the one for this game, but named as the {}'s files are, so the plugin "
				                    "does not open it",
				                    that, runtime_name(nearest.named_edition));
				if (!nearest.mod.empty()) {
					// A file the manager keeps is not renamed by hand: the right package is installed.
					return {std::move(text), std::nullopt};
				}
				// The remedy already names the folder, so the wanted path is cut down to the part
				// after its last slash.
				return {std::move(text), fmt::format("rename Data/SKSE/Plugins/{} to {}", visible_field(nearest.name),
				                                     wanted.substr(wanted.rfind('/') + 1))};
			}
			if (nearest.version == version) {
				text += fmt::format(": {} for this game version, but the other edition's, the game is the {}", that,
				                    runtime_name(runtime));
				return {std::move(text), std::nullopt};
			}
			// From here on the versions differ. A file for 1.6.317 beside a game at 1.6.640 is the
			// older one, so the game has moved on since; the other way round, the library is ahead
			// of the game. Across editions the order of versions explains nothing, so the last
			// branch names the edition instead.
			if (sameEdition && nearest.version < version) {
				text += ": the game was updated after the address library was installed";
			} else if (sameEdition) {
				text += ": the address library is for a newer game version than this one";
			} else {
				text += fmt::format(": {} the other edition's, the game is the {}", that, runtime_name(runtime));
			}
			return {std::move(text), std::nullopt};
		}

		// The plugin's file is missing: found elsewhere, or explained by the files that are there.
		void say_library_missing(DataView& a_data, const std::optional<ManagedData>& a_managed,
		                         MisplacedSearch& a_search, const GameExecutable& a_game, std::string_view a_fatal,
		                         std::string_view a_package, LibraryStepFindings& a_out)
		{
			// This is the name the plugin opens, set by check_library even though nothing was
			// found under it.
			const auto& file = a_out.library.relative;
			// The files the game sees beside the plugin's: under a mod manager, its mods' too.
			a_out.files = library_files_in(a_data.folder("Data/SKSE/Plugins"), a_game.version, library_files_named);
			const auto name = std::string_view{file}.substr(file.rfind('/') + 1);
			// A line from here ends the step: the search for misplaced files is skipped and
			// a_out.misplaced stays as it was. The neighbouring files are stored beforehand, so
			// the findings hold them on this path as well.
			if (auto line = missing_from_mods(a_data, a_managed, "address library", file,
			                                  fmt::format("{} is missing; {}", file, a_fatal))) {
				a_out.lines.push_back(std::move(*line));
				return;
			}
			ReportLine line{"address library", Severity::problem, fmt::format("{} is missing; {}", file, a_fatal), {}};
			// The right file in the wrong place: the other files beside the plugin's say nothing then.
			if (!add_misplaced(line, a_search, "address library", {name}, false, a_game.name, a_out.misplaced)) {
				// Reached when no misplaced copy turned up. The text is built afresh with the same
				// beginning, and the explanation of the neighbouring files follows it.
				auto words = describe_library_files(a_out.files, a_game.runtime, a_game.version);
				line.text = fmt::format("{} is missing; {}{}", file, a_fatal, words.text);
				// A rename wins over installing, since the right file is already there. In the
				// other cases the remedy is absent and the package is named.
				line.remedy = words.remedy.value_or(fmt::format("install {} with your mod manager", a_package));
			}
			a_out.lines.push_back(std::move(line));
		}

		// A line for each id the library lacks: what the game would do without it.
		[[nodiscard]] ReportLine missing_id_line(const MissingId& a_missing)
		{
			const auto fatal = fmt::format("\"{}\"", first_line(REL::messages::missing_id(a_missing.id)));
			const auto subject = fmt::format("id {}", a_missing.id);
			const auto what = a_missing.entry.what;
			switch (a_missing.entry.use) {
			// A note and not a problem, without a remedy: the log goes to another folder and the
			// game runs on.
			case Hooks::IdUse::log_folder:
				return {subject, Severity::note,
				        fmt::format("missing ({}): the plugin writes its log to the fallback folder \"{}\" and "
				                    "says so in its second line",
				                    what, SKSE::log::fallback_game_folder)};
			case Hooks::IdUse::first_use:
				return {subject, Severity::problem,
				        fmt::format("missing ({}): the game would end the first time the plugin needs it, with {}",
				                    what, fatal),
				        std::string{newer_release}};
			// Both uses happen while the game starts, so they share the wording after the switch.
			case Hooks::IdUse::image_load:
			case Hooks::IdUse::installation:
				break;
			}
			return {subject, Severity::problem,
			        fmt::format("missing ({}): the game would end at start-up with {}", what, fatal),
			        std::string{newer_release}};
		}

		// Needs a library that loaded, with its table sorted by id, and findings whose count and
		// list of missing ids are still empty, as both are added to and not reset.
		void check_ids(const GameExecutable& a_game, LibraryStepFindings& a_out)
		{
			const auto& library = a_out.library;
			for (const auto& entry : Hooks::plugin_ids) {
				const auto id = entry.for_runtime(a_game.runtime);
				// An id of 0 marks an entry with nothing to look up in this edition. It is left
				// out of the count too: of 20 entries with two zeros, 18 are checked.
				if (id == 0) {
					continue;
				}
				++a_out.ids_checked;
				if (!REL::find_offset(library.table, id)) {
					a_out.missing_ids.push_back({id, entry});
				}
			}
			// This cannot drop below zero, because an id is counted before it can be listed as
			// missing. With 18 checked and one missing, 17 are present.
			const auto present = a_out.ids_checked - a_out.missing_ids.size();
			// Only an id the game cannot do without spoils the line.
			const bool spoilt = std::any_of(a_out.missing_ids.begin(), a_out.missing_ids.end(),
			                                [](const MissingId& m) { return m.entry.use != Hooks::IdUse::log_folder; });
			a_out.lines.push_back(
			    {"address library", spoilt ? Severity::problem : Severity::ok,
			     fmt::format("{}{}: {} entries for game version {}; {} of the {} ids the plugin resolves are present",
			                 library.relative, a_out.file ? DataView::origin_words(*a_out.file) : std::string{},
			                 library.table.size(), a_game.version.to_string("."), present, a_out.ids_checked)});
			// These follow the summary line, in the order of the plugin's own id list.
			for (const auto& missing : a_out.missing_ids) {
				a_out.lines.push_back(missing_id_line(missing));
			}
		}
	} // namespace

	// Each path leaves at least one line in the result. The order matters: the view of Data
	// decides the path, the loader judges the file, and the words come last.
	LibraryStepFindings check_address_library(Listings& a_listings, DataView& a_data,
	                                          const std::optional<ManagedData>& a_managed, MisplacedSearch& a_search,
	                                          const GameExecutable& a_game)
	{
		const auto runtime = a_game.runtime;
		const auto& version = a_game.version;
		LibraryStepFindings out;
		out.file = a_data.find(REL::address_library_path(runtime, version)).file;
		// Without a path from the view, check_library gets nullopt and looks in the game folder
		// itself.
		out.library = check_library(a_listings, runtime, version,
		                            out.file ? std::optional{out.file->path} : std::optional<std::filesystem::path>{});
		// These two refer into out, so out.library must not be replaced further down while the
		// helpers fill the other fields.
		const auto& library = out.library;
		const auto& findings = library.findings;
		const auto file = library.relative + (out.file ? DataView::origin_words(*out.file) : std::string{});
		// Built before the fault is known, as most branches quote it. A library that loads does
		// not use it.
		const auto fatal = fmt::format("the game would end at start-up with \"{}\"", first_line(findings.message));
		const auto package = library_package(runtime, version);
		// Must come before the switch: a file of this size was not read, so its fault says nothing
		// about its contents. The shift turns the limit from bytes into MiB, 67108864 to 64.
		if (library.oversized) {
			out.lines.push_back(
			    {"address library", Severity::problem,
			     fmt::format("{} is {} bytes, far larger than any address library (the checker reads none above {} "
			                 "MiB): it is damaged, and the plugin cannot use it",
			                 file, *library.oversized, largest_library >> 20),
			     fmt::format("download and install {} again", package)});
			return out;
		}

		switch (library.status()) {
		case LibraryStatus::ok:
			check_ids(a_game, out);
			return out;
		case LibraryStatus::missing:
			say_library_missing(a_data, a_managed, a_search, a_game, fatal, package, out);
			return out;
		case LibraryStatus::unreadable:
			// In these states the name does not lead to a regular file, so the advice on read
			// rights further down would not help. A link that lost its target gets a remedy of its
			// own, because deploying the mod again can restore it.
			if (library.file_state == FileState::dangling_link || library.file_state == FileState::not_a_file ||
			    library.file_state == FileState::folder) {
				out.lines.push_back(
				    {"address library", Severity::problem,
				     fmt::format("{} {}; {}", file, file_fault(library.file_state, library.file_error), fatal),
				     library.file_state == FileState::dangling_link
				         ? fmt::format("deploy the address library's mod again in your mod manager (a mod manager "
				                       "that deploys links lost its target), or remove the link and install {}",
				                       package)
				         : fmt::format("remove it and install {} with your mod manager", package)});
				return out;
			}
			// The bracket with the system's reason is left out when no error code was recorded, as
			// it would have nothing to say.
			out.lines.push_back({"address library", Severity::problem,
			                     library.file_error ? fmt::format("{} cannot be read ({}); {}", file,
			                                                      system_words(library.file_error), fatal)
			                                        : fmt::format("{} cannot be read; {}", file, fatal),
			                     "check that the file can be read by your user, or install it again"});
			return out;
		case LibraryStatus::wrong_format: {
			const auto wanted = REL::address_library_format(runtime);
			out.lines.push_back({"address library", Severity::problem,
			                     fmt::format("{} has the format {}, the {} needs the format {}; {}", file,
			                                 findings.format, runtime_name(runtime), wanted, fatal),
			                     fmt::format("the file comes from the wrong package: install {}", package)});
			return out;
		}
		case LibraryStatus::version_mismatch:
			// The version in the file is optional, so a question mark stands in when the loader
			// gave none.
			out.lines.push_back(
			    {"address library", Severity::problem,
			     fmt::format("{} is made for game version {}, the game is {}; {}", file,
			                 findings.file_version ? findings.file_version->to_string(".") : "?",
			                 version.to_string("."), fatal),
			     fmt::format("the file was renamed or comes from another package: install {}", package)});
			return out;
		case LibraryStatus::truncated:
			out.lines.push_back({"address library", Severity::problem, fmt::format("{} is truncated; {}", file, fatal),
			                     fmt::format("the download was cut short: download and install {} again", package)});
			return out;
		// Both faults leave the switch for the shared wording below: either way the file has to be
		// replaced.
		case LibraryStatus::damaged:
		case LibraryStatus::no_table: // a table too large to make: no real file announces that many entries
			break;
		}
		out.lines.push_back({"address library", Severity::problem, fmt::format("{} is damaged; {}", file, fatal),
		                     fmt::format("download and install {} again", package)});
		return out;
	}
} // namespace tcmwd::check
