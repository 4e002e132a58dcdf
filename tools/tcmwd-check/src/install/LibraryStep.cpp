#include "install/Checker.h"

#include <algorithm>

#include <fmt/format.h>

#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabaseMessages.h"
#include "SKSE/LogPlace.h"

namespace tcmwd::check
{
	namespace
	{
		// Address library files named when the plugin's own is missing; a pack holds dozens.
		constexpr std::size_t library_files_named = 3;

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
	} // namespace

	// Why the plugin's address library file is missing, from the files that are there.
	Checker::LibraryFilesWords Checker::describe_library_files() const
	{
		const auto runtime = *_report.runtime;
		const auto& version = *_report.version;
		const auto& files = _report.library_files;
		if (files.count == 0) {
			return {};
		}
		std::string names;
		for (std::size_t i = 0; i < files.nearest.size(); ++i) {
			const auto& file = files.nearest[i];
			names += fmt::format("{}{}, the {} file for game version {}", i == 0 ? "" : "; ", file.name,
			                     runtime_name(file.edition), file.version.to_string("."));
			if (file.header_version && *file.header_version != file.version) {
				names += fmt::format(" (its header says {})", file.header_version->to_string("."));
			}
		}
		std::string text = files.count == files.nearest.size()
		                       ? fmt::format("; the folder holds {}", names)
		                       : fmt::format("; the folder holds {} address library files, the nearest to {}: {}",
		                                     files.count, version.to_string("."), names);
		const auto& nearest = files.nearest.front();
		const bool sameEdition = nearest.edition == runtime;
		const auto that = files.nearest.size() == 1 ? "that file is" : "the nearest is";
		if (nearest.version == version && sameEdition) {
			// Renamed by hand, or from another package's page: the right file under the wrong name.
			const auto wanted = REL::address_library_path(runtime, version);
			text += fmt::format(": {} the one for this game, but named as the {}'s files are, so the plugin "
			                    "does not open it",
			                    that, runtime_name(nearest.named_edition));
			return {std::move(text), fmt::format("rename Data/SKSE/Plugins/{} to {}", nearest.name,
			                                     wanted.substr(wanted.rfind('/') + 1))};
		}
		if (nearest.version == version) {
			text += fmt::format(": {} for this game version, but the other edition's, the game is the {}", that,
			                    runtime_name(runtime));
			return {std::move(text), std::nullopt};
		}
		if (sameEdition && nearest.version < version) {
			text += ": the game was updated after the address library was installed";
		} else if (sameEdition) {
			text += ": the address library is for a newer game version than this one";
		} else {
			text += fmt::format(": {} the other edition's, the game is the {}", that, runtime_name(runtime));
		}
		return {std::move(text), std::nullopt};
	}

	void Checker::check_library()
	{
		const auto runtime = *_report.runtime;
		const auto& version = *_report.version;
		auto lookup = _data.find(REL::address_library_path(runtime, version));
		_report.library_file = lookup.file;
		_report.library = tcmwd::check::check_library(_options.folder, runtime, version,
		                                              lookup.file ? std::optional{lookup.file->path}
		                                                          : std::optional<std::filesystem::path>{});
		const auto& library = *_report.library;
		const auto& findings = library.findings;
		const auto file = library.relative + (lookup.file ? DataView::origin_words(*lookup.file) : std::string{});
		const auto fatal = fmt::format("the game would end at start-up with \"{}\"", first_line(findings.message));
		const auto package = library_package(runtime, version);
		if (library.oversized) {
			add("address library", Severity::problem,
			    fmt::format("{} is {} bytes, far larger than any address library (the checker reads none above {} "
			                "MiB): it is damaged, and the plugin cannot use it",
			                file, *library.oversized, largest_library >> 20),
			    fmt::format("download and install {} again", package));
			return;
		}

		switch (library.status()) {
		case LibraryStatus::ok:
			check_ids();
			return;
		case LibraryStatus::missing:
			say_library_missing(fatal, package);
			return;
		case LibraryStatus::unreadable:
			if (const auto fault = file_fault(library.file_state, library.file_error);
			    library.file_state != FileState::unreadable && !fault.empty()) {
				add("address library", Severity::problem, fmt::format("{} {}; {}", file, fault, fatal),
				    fmt::format("remove it and install {} with your mod manager", package));
				return;
			}
			add("address library", Severity::problem,
			    library.file_error
			        ? fmt::format("{} cannot be read ({}); {}", file, error_words(library.file_error), fatal)
			        : fmt::format("{} cannot be read; {}", file, fatal),
			    "check that the file can be read by your user, or install it again");
			return;
		case LibraryStatus::wrong_format: {
			const auto wanted = REL::address_library_format(runtime);
			add("address library", Severity::problem,
			    fmt::format("{} has the format {}, the {} needs the format {}; {}", file, findings.format,
			                runtime_name(runtime), wanted, fatal),
			    fmt::format("the file comes from the wrong package: install {}", package));
			return;
		}
		case LibraryStatus::version_mismatch:
			add("address library", Severity::problem,
			    fmt::format("{} is made for game version {}, the game is {}; {}", file,
			                findings.file_version ? findings.file_version->to_string(".") : "?", version.to_string("."),
			                fatal),
			    fmt::format("the file was renamed or comes from another package: install {}", package));
			return;
		case LibraryStatus::truncated:
			add("address library", Severity::problem, fmt::format("{} is truncated; {}", file, fatal),
			    fmt::format("the download was cut short: download and install {} again", package));
			return;
		case LibraryStatus::damaged:
		case LibraryStatus::no_table: // a table too large to make: no real file announces that many entries
			break;
		}
		add("address library", Severity::problem, fmt::format("{} is damaged; {}", file, fatal),
		    fmt::format("download and install {} again", package));
	}

	// The plugin's file is missing: found elsewhere, or explained by the files that are there.
	void Checker::say_library_missing(std::string_view a_fatal, std::string_view a_package)
	{
		const auto& file = _report.library->relative;
		_report.library_files = library_files_in(_options.folder, *_report.version, library_files_named);
		const auto name = std::string_view{file}.substr(file.rfind('/') + 1);
		if (say_missing_from_mods("address library", file, fmt::format("{} is missing; {}", file, a_fatal))) {
			return;
		}
		add("address library", Severity::problem, fmt::format("{} is missing; {}", file, a_fatal));
		// The right file in the wrong place: the other files beside the plugin's say nothing then.
		if (say_misplaced("address library", {name}, false)) {
			return;
		}
		_report.findings.pop_back();
		auto words = describe_library_files();
		add("address library", Severity::problem, fmt::format("{} is missing; {}{}", file, a_fatal, words.text),
		    words.remedy.value_or(fmt::format("install {} with your mod manager", a_package)));
	}

	void Checker::check_ids()
	{
		const auto runtime = *_report.runtime;
		const auto& library = *_report.library;
		for (const auto& entry : Hooks::plugin_ids) {
			const auto id = entry.for_runtime(runtime);
			if (id == 0) {
				continue;
			}
			++_report.ids_checked;
			if (!REL::find_offset(library.table, id)) {
				_report.missing_ids.push_back({id, entry});
			}
		}
		const auto present = _report.ids_checked - _report.missing_ids.size();
		add("address library", _report.missing_ids.empty() ? Severity::ok : Severity::problem,
		    fmt::format("{}{}: {} entries for game version {}; {} of the {} ids the plugin resolves are present",
		                library.relative,
		                _report.library_file ? DataView::origin_words(*_report.library_file) : std::string{},
		                library.table.size(), _report.version->to_string("."), present, _report.ids_checked));
		// Only an id the game cannot do without spoils the line above.
		if (std::all_of(_report.missing_ids.begin(), _report.missing_ids.end(),
		                [](const MissingId& m) { return m.entry.use == Hooks::IdUse::log_folder; })) {
			_report.findings.back().severity = Severity::ok;
		}

		for (const auto& missing : _report.missing_ids) {
			say_missing_id(missing);
		}
	}

	// A line for each id the library lacks: what the game would do without it.
	void Checker::say_missing_id(const MissingId& a_missing)
	{
		const auto fatal = fmt::format("\"{}\"", first_line(REL::messages::missing_id(a_missing.id)));
		const auto subject = fmt::format("id {}", a_missing.id);
		const auto what = a_missing.entry.what;
		switch (a_missing.entry.use) {
		case Hooks::IdUse::log_folder:
			add(subject, Severity::note,
			    fmt::format("missing ({}): the plugin writes its log to the fallback folder \"{}\" and "
			                "says so in its second line",
			                what, SKSE::log::fallback_game_folder));
			return;
		case Hooks::IdUse::first_use:
			add(subject, Severity::problem,
			    fmt::format("missing ({}): the game would end the first time the plugin needs it, with {}", what,
			                fatal),
			    "this address library lacks an id the plugin needs: look for a newer release of the "
			    "address library or of this plugin for your game version");
			return;
		case Hooks::IdUse::image_load:
		case Hooks::IdUse::installation:
			break;
		}
		add(subject, Severity::problem,
		    fmt::format("missing ({}): the game would end at start-up with {}", what, fatal),
		    "this address library lacks an id the plugin needs: look for a newer release of the "
		    "address library or of this plugin for your game version");
	}
} // namespace tcmwd::check
