#include "install/Check.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "REL/AddressLibraryNames.h"
#include "REL/FileContents.h"
#include "REL/GameNames.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/ModuleMessages.h"
#include "SKSE/LogPlace.h"
#include "SKSE/MinimumVersions.h"
#include "base/Files.h"
#include "base/Program.h"
#include "install/PeImage.h"
#include "install/VersionText.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;

		// The game's folder name never needs more room than a path has.
		constexpr std::size_t folder_name_limit = 260;

		// Address library files named when the plugin's own is missing; a pack holds dozens.
		constexpr std::size_t library_files_named = 3;
		// Runtime libraries of the script extender named when the game's is missing.
		constexpr std::size_t extender_libraries_named = 3;
		// Archives named as a possible cause of a missing file.
		constexpr std::size_t archives_named = 3;

		constexpr std::string_view mend_and_rerun =
		    "mend the problems above (each says how), then run tcmwd-check again";

		[[nodiscard]] std::string first_line(std::string_view a_message)
		{
			return std::string{a_message.substr(0, a_message.find('\n'))};
		}

		[[nodiscard]] std::string narrow(const std::u16string& a_text)
		{
			// The version text is digits and points; anything else is shown as a question mark.
			std::string text;
			for (const auto c : a_text) {
				text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
			}
			return text;
		}

		[[nodiscard]] std::wstring widen(const std::u16string& a_text)
		{
			return {a_text.begin(), a_text.end()};
		}

		[[nodiscard]] bool is_default_executable(std::string_view a_name) noexcept
		{
			return std::any_of(REL::game::executables.begin(), REL::game::executables.end(),
			                   [&](std::string_view a_default) { return same_ignoring_case(a_name, a_default); });
		}

		// "1_6_640" from a runtime library's name, or absent when the name is no runtime library's.
		[[nodiscard]] std::optional<std::string> extender_library_version(std::string_view a_name,
		                                                                  std::string_view a_prefix)
		{
			if (a_name.size() <= a_prefix.size() + 4 ||
			    !same_ignoring_case(a_name.substr(0, a_prefix.size()), a_prefix) ||
			    !same_ignoring_case(a_name.substr(a_name.size() - 4), ".dll")) {
				return std::nullopt;
			}
			const auto middle = a_name.substr(a_prefix.size(), a_name.size() - a_prefix.size() - 4);
			if (middle.empty() || middle.find_first_not_of("0123456789_") != std::string_view::npos ||
			    middle.front() == '_' || std::count(middle.begin(), middle.end(), '_') != 2) {
				return std::nullopt;
			}
			std::string version{middle};
			std::replace(version.begin(), version.end(), '_', '.');
			return version;
		}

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

		// What keeps the executable's version from being read; empty when nothing does.
		[[nodiscard]] std::string_view version_fault(VersionStatus a_status) noexcept
		{
			switch (a_status) {
			case VersionStatus::ok:
				return {};
			case VersionStatus::no_version_resource:
				return "has no version resource";
			case VersionStatus::damaged_resource:
				return "has a damaged version resource";
			case VersionStatus::no_product_version:
			case VersionStatus::not_an_executable: // not of an image that was read
				break;
			}
			return "has no ProductVersion text in its US-English version strings (040904B0)";
		}

		class Checker
		{
		public:
			explicit Checker(const CheckOptions& a_options) : _options(a_options)
			{
				_report.folder = a_options.folder;
				_report.chosen_by = a_options.chosen_by;
			}

			CheckReport run()
			{
				add("game folder", Severity::ok,
				    _options.chosen_by.empty() ? utf8(_options.folder)
				                               : fmt::format("{} ({})", utf8(_options.folder), _options.chosen_by));
				if (find_executable() && read_version()) {
					check_runtime();
					check_script_extender();
					check_library();
					check_game_code();
				}
				check_plugin_file();
				check_archives();
				conclude();
				return std::move(_report);
			}

		private:
			void add(std::string a_subject, Severity a_severity, std::string a_text, std::string a_remedy = {})
			{
				_report.findings.push_back({std::move(a_subject), a_severity, std::move(a_text), std::move(a_remedy)});
			}

			[[nodiscard]] std::string executable_names() const
			{
				return fmt::format("{} or {}", REL::game::se_executable, REL::game::vr_executable);
			}

			bool find_executable()
			{
				if (_options.executable) {
					_exePath = find_ignoring_case(_options.folder, *_options.executable);
					if (!_exePath) {
						add("executable", Severity::problem,
						    fmt::format("{} is not in {}", *_options.executable, utf8(_options.folder)),
						    "name the game's folder and the executable in it");
						return false;
					}
					_report.executable = *_options.executable;
					return true;
				}
				for (const auto name : REL::game::executables) {
					if ((_exePath = find_ignoring_case(_options.folder, name))) {
						_report.executable = std::string{name};
						break;
					}
				}
				if (!_exePath) {
					add("executable", Severity::problem,
					    fmt::format("neither {} nor {} is in {}", REL::game::vr_executable, REL::game::se_executable,
					                utf8(_options.folder)),
					    fmt::format("run tcmwd-check in the game's folder (the one that holds {}), or name that "
					                "folder: tcmwd-check \"<game folder>\"",
					                executable_names()));
					return false;
				}
				return true;
			}

			// Notes that belong after the executable's own line.
			void describe_executable_choice()
			{
				const auto& name = *_report.executable;
				if (!is_default_executable(name)) {
					add("executable", Severity::note, fmt::format("{} is not a name the plugin looks for", name),
					    fmt::format("start the game with the environment variable SKSE_RUNTIME set to {}, or the game "
					                "would end at start-up with \"{}\"",
					                name, first_line(REL::messages::no_module_handle(REL::game::se_executable))));
				}
				if (!_options.executable && same_ignoring_case(name, REL::game::vr_executable) &&
				    find_ignoring_case(_options.folder, REL::game::se_executable)) {
					add("executable", Severity::note,
					    fmt::format("{} is here as well; this checks {}, which the plugin looks for first",
					                REL::game::se_executable, REL::game::vr_executable),
					    fmt::format("to check {} too: tcmwd-check --exe {} \"{}\"", REL::game::se_executable,
					                REL::game::se_executable, utf8(_options.folder)));
				}
			}

			// A file players take for the game: the plugin, a launcher, the script extender's loader.
			[[nodiscard]] std::optional<std::string> not_the_game(std::string_view a_name) const
			{
				if (same_ignoring_case(a_name, REL::game::se_launcher)) {
					return "the game's launcher";
				}
				if (same_ignoring_case(a_name, REL::game::se_extender_loader) ||
				    same_ignoring_case(a_name, REL::game::vr_extender_loader)) {
					return "the script extender's loader";
				}
				if (!_image) {
					return std::nullopt;
				}
				const auto internal = _image->version_string("InternalName");
				if (internal.status == VersionStatus::ok && narrow(internal.text) == plugin_name) {
					return fmt::format("{}'s own file", plugin_name);
				}
				if (_image->is_dll()) {
					return std::string{"a library (its header marks it a DLL)"};
				}
				return std::nullopt;
			}

			bool read_version()
			{
				const auto& name = *_report.executable;
				const auto fatal = fmt::format("the game would end at start-up with \"{}\"",
				                               first_line(REL::messages::no_file_version(name)));
				_exeBytes = REL::read_whole_file(*_exePath);
				if (_exeBytes.status == REL::FileStatus::ok) {
					_image = PeImage::parse(_exeBytes.bytes());
				}
				if (const auto what = not_the_game(name)) {
					add("executable", Severity::problem,
					    fmt::format("{} is {}, not the game's executable", name, *what),
					    fmt::format("name the game's folder (the one that holds {}) or the game's executable in it",
					                executable_names()));
					return false;
				}
				if (_exeBytes.status != REL::FileStatus::ok) {
					add("executable", Severity::problem, fmt::format("{} cannot be read", name),
					    "check that the file can be read by your user");
					return false;
				}
				if (!_image) {
					add("executable", Severity::problem, fmt::format("{} is not a Windows program; {}", name, fatal),
					    std::string{verify_files});
					return false;
				}
				const auto text = _image->product_version();
				if (text.status != VersionStatus::ok) {
					add("executable", Severity::problem,
					    fmt::format("{} {}; {}", name, version_fault(text.status), fatal), std::string{verify_files});
					return false;
				}
				_report.product_version_text = narrow(text.text);
				const auto version = REL::parse_product_version(widen(text.text));
				if (!version) {
					add("executable", Severity::problem,
					    fmt::format("{} has the ProductVersion \"{}\", which is not a version; {}", name,
					                *_report.product_version_text, fatal),
					    std::string{verify_files});
					return false;
				}
				_report.version = *version;
				_report.runtime = REL::runtime_of(*version);
				if (const auto otherwise = parts_read_otherwise(text.text); !otherwise.empty()) {
					std::vector<std::string> parts;
					for (const auto& part : otherwise) {
						parts.push_back(fmt::format("{} as {}", part.written, part.read));
					}
					add("executable", Severity::note,
					    fmt::format("{}, ProductVersion {}, which the plugin reads as {}: it keeps the low 16 bits of "
					                "each part ({}), and what follows goes by that version",
					                name, *_report.product_version_text, version->to_string("."),
					                fmt::join(parts, ", ")));
				} else {
					add("executable", Severity::ok,
					    fmt::format("{}, ProductVersion {} (read as {})", name, *_report.product_version_text,
					                version->to_string(".")));
				}
				describe_executable_choice();
				return true;
			}

			void check_runtime()
			{
				const auto runtime = *_report.runtime;
				const auto& version = *_report.version;
				if (const auto* minimum = SKSE::unmet_minimum(runtime, version)) {
					add("runtime", Severity::problem,
					    fmt::format("{} {} is older than {}, the oldest the plugin supports: the script extender "
					                "would not load the plugin (\"{}\")",
					                runtime_name(runtime), version.to_string("."), minimum->version.to_string("."),
					                REL::messages::unsupported_runtime(version)),
					    "update the game");
					return;
				}
				add("runtime", Severity::ok, std::string{runtime_name(runtime)});
			}

			void check_script_extender()
			{
				const auto runtime = *_report.runtime;
				const auto& version = *_report.version;
				const bool vr = runtime == REL::Runtime::VR;
				const auto loaderName = vr ? REL::game::vr_extender_loader : REL::game::se_extender_loader;
				const auto prefix = vr ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
				ScriptExtender extender;
				extender.runtime_library = extender_library(runtime, version);
				if (find_ignoring_case(_options.folder, loaderName)) {
					extender.loader = std::string{loaderName};
				}
				extender.runtime_library_present =
				    find_ignoring_case(_options.folder, extender.runtime_library).has_value();
				std::error_code error;
				for (std::filesystem::directory_iterator it{_options.folder, error}, end; !error && it != end;
				     it.increment(error)) {
					const auto name = utf8(it->path().filename());
					if (extender_library_version(name, prefix) && !same_ignoring_case(name, extender.runtime_library)) {
						extender.other_libraries.push_back(name);
					}
				}
				std::sort(extender.other_libraries.begin(), extender.other_libraries.end());
				_report.script_extender = extender;

				const auto get =
				    fmt::format("install the script extender's build for {} {} in the game's folder, "
				                "beside {}, and start the game with {}",
				                runtime_name(runtime), version.to_string("."), *_report.executable, loaderName);
				if (extender.runtime_library_present && extender.loader) {
					add("script extender", Severity::ok,
					    fmt::format("{} and {}", loaderName, extender.runtime_library));
					return;
				}
				std::vector<std::string_view> missing;
				if (!extender.runtime_library_present) {
					missing.push_back(extender.runtime_library);
				}
				if (!extender.loader) {
					missing.push_back(loaderName);
				}
				if (extender.runtime_library_present) {
					add("script extender", Severity::problem,
					    fmt::format("{} is here but {} is not: the script extender cannot be started, and without it "
					                "the plugin never loads",
					                extender.runtime_library, loaderName),
					    get);
					static_cast<void>(say_misplaced("script extender", missing, true));
					return;
				}
				std::string others;
				if (!extender.other_libraries.empty()) {
					const auto& list = extender.other_libraries;
					const auto shown = std::min(list.size(), extender_libraries_named);
					std::string names;
					for (std::size_t i = 0; i < shown; ++i) {
						names += fmt::format("{}{} (for game version {})", i == 0 ? "" : ", ", list[i],
						                     *extender_library_version(list[i], prefix));
					}
					if (list.size() > shown) {
						names += fmt::format(" and {} more", list.size() - shown);
					}
					others = fmt::format("; the folder holds {}: the script extender is made for another game version "
					                     "(after a game update it is the first thing to break)",
					                     names);
				}
				add("script extender", Severity::problem,
				    fmt::format("{} is not in the game folder{}{}: without the script extender the plugin never loads",
				                extender.runtime_library, extender.loader ? "" : fmt::format(", nor is {}", loaderName),
				                others),
				    get);
				static_cast<void>(say_misplaced("script extender", missing, true));
			}

			// Where players put the files of the last line by mistake: those found are added to its
			// words, one sentence per place, and the moves that mend them become its remedy when every
			// file was found. Files found nowhere are kept for the archives' line.
			bool say_misplaced(std::string_view a_what, const std::vector<std::string_view>& a_names,
			                   bool a_besideExecutable)
			{
				std::vector<MisplacedFile> found;
				for (const auto name : a_names) {
					auto file = a_besideExecutable ? _search.beside_executable(name) : _search.plugins_file(name);
					if (file) {
						_report.misplaced.push_back({std::string{a_what}, *file});
						found.push_back(std::move(*file));
					} else {
						_foundNowhere.emplace_back(a_besideExecutable ? std::string{name}
						                                              : fmt::format("the {}", a_what));
					}
				}
				if (found.empty()) {
					return false;
				}
				const bool all = found.size() == a_names.size();
				const auto words = misplaced_words(std::move(found), executable_shown());
				auto& line = _report.findings.back();
				line.text += fmt::format("; {}", words.text);
				line.remedy = all ? words.remedy : fmt::format("{}; {}", words.remedy, line.remedy);
				return true;
			}

			// The executable's name, as the words for a file that belongs beside it say it.
			[[nodiscard]] std::string executable_shown() const
			{
				return _report.executable.value_or("the game's executable");
			}

			struct LibraryFilesWords
			{
				std::string text;
				std::optional<std::string> remedy; // when the files there say a better one than installing
			};

			// Why the plugin's address library file is missing, from the files that are there.
			[[nodiscard]] LibraryFilesWords describe_library_files() const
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
				std::string text =
				    files.count == files.nearest.size()
				        ? fmt::format("; the folder holds {}", names)
				        : fmt::format("; the folder holds {} address library files, the nearest to {}: {}", files.count,
				                      version.to_string("."), names);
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

			void check_library()
			{
				const auto runtime = *_report.runtime;
				const auto& version = *_report.version;
				_report.library = tcmwd::check::check_library(_options.folder, runtime, version);
				const auto& library = *_report.library;
				const auto& findings = library.findings;
				const auto& file = library.relative;
				const auto fatal =
				    fmt::format("the game would end at start-up with \"{}\"", first_line(findings.message));
				const auto package = library_package(runtime, version);

				switch (library.status()) {
				case LibraryStatus::ok:
					check_ids();
					return;
				case LibraryStatus::missing: {
					_report.library_files = library_files_in(_options.folder, version, library_files_named);
					const auto name = std::string_view{file}.substr(file.rfind('/') + 1);
					add("address library", Severity::problem, fmt::format("{} is missing; {}", file, fatal));
					// The right file in the wrong place: the other files beside the plugin's say nothing then.
					if (say_misplaced("address library", {name}, false)) {
						return;
					}
					_report.findings.pop_back();
					auto words = describe_library_files();
					add("address library", Severity::problem,
					    fmt::format("{} is missing; {}{}", file, fatal, words.text),
					    words.remedy.value_or(fmt::format("install {} with your mod manager", package)));
					return;
				}
				case LibraryStatus::unreadable:
					add("address library", Severity::problem, fmt::format("{} cannot be read; {}", file, fatal),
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
					                findings.file_version ? findings.file_version->to_string(".") : "?",
					                version.to_string("."), fatal),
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

			void check_ids()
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
				    fmt::format("{}: {} entries for game version {}; {} of the {} ids the plugin resolves are present",
				                library.relative, library.table.size(), _report.version->to_string("."), present,
				                _report.ids_checked));
				// Only an id the game cannot do without spoils the line above.
				if (std::all_of(_report.missing_ids.begin(), _report.missing_ids.end(),
				                [](const MissingId& m) { return m.entry.use == Hooks::IdUse::log_folder; })) {
					_report.findings.back().severity = Severity::ok;
				}

				for (const auto& missing : _report.missing_ids) {
					const auto fatal = fmt::format("\"{}\"", first_line(REL::messages::missing_id(missing.id)));
					const auto subject = fmt::format("id {}", missing.id);
					const auto what = missing.entry.what;
					switch (missing.entry.use) {
					case Hooks::IdUse::log_folder:
						add(subject, Severity::note,
						    fmt::format("missing ({}): the plugin writes its log to the fallback folder \"{}\" and "
						                "says so in its second line",
						                what, SKSE::log::fallback_game_folder));
						continue;
					case Hooks::IdUse::first_use:
						add(subject, Severity::problem,
						    fmt::format("missing ({}): the game would end the first time the plugin needs it, with {}",
						                what, fatal),
						    "this address library lacks an id the plugin needs: look for a newer release of the "
						    "address library or of this plugin for your game version");
						continue;
					case Hooks::IdUse::image_load:
					case Hooks::IdUse::installation:
						break;
					}
					add(subject, Severity::problem,
					    fmt::format("missing ({}): the game would end at start-up with {}", what, fatal),
					    "this address library lacks an id the plugin needs: look for a newer release of the "
					    "address library or of this plugin for your game version");
				}
			}

			void check_game_code()
			{
				_report.code = check_code(*_image, *_report.executable, *_report.runtime,
				                          _report.library ? &*_report.library : nullptr);
				auto lines = code_findings(*_report.code, *_report.executable, *_report.version);
				std::move(lines.begin(), lines.end(), std::back_inserter(_report.findings));
			}

			void check_plugin_file()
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
			void check_archives()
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

			// The game's own folder name, as the executable holds it before it runs.
			[[nodiscard]] std::optional<std::string> stored_folder_name(std::uint64_t a_offset) const
			{
				if (!_image) {
					return std::nullopt;
				}
				const auto pointer = _image->u64_at_rva(a_offset);
				if (!pointer || *pointer < _image->image_base()) {
					return std::nullopt;
				}
				auto text = _image->c_string_at_rva(*pointer - _image->image_base(), folder_name_limit);
				if (!text || text->empty()) {
					return std::nullopt;
				}
				return text;
			}

			// A GOG install is known by the files GOG puts beside the game: goggame-<number>.info.
			[[nodiscard]] std::optional<std::string> gog_file() const
			{
				std::error_code error;
				for (std::filesystem::directory_iterator it{_options.folder, error}, end; !error && it != end;
				     it.increment(error)) {
					const auto name = utf8(it->path().filename());
					if (name.size() > 13 && same_ignoring_case(name.substr(0, 8), "goggame-") &&
					    same_ignoring_case(name.substr(name.size() - 5), ".info")) {
						return name;
					}
				}
				return std::nullopt;
			}

			// The name the game gives its folder under My Games, and why the log lies where it does;
			// absent under VR and where the game gives none.
			[[nodiscard]] std::pair<std::optional<std::string>, std::string> game_folder_name() const
			{
				if (_report.runtime == REL::Runtime::VR) {
					return {std::nullopt, "Skyrim VR's folder"};
				}
				const auto id = Hooks::ids::log_folder_name.for_runtime(*_report.runtime);
				const auto offset = _report.library ? REL::find_offset(_report.library->table, id) : std::nullopt;
				if (!offset) {
					return {std::nullopt, fmt::format("the fallback folder: the address library lacks id {}", id)};
				}
				if (auto name = stored_folder_name(*offset)) {
					return {std::move(*name), fmt::format("the game's own name, from {}", *_report.executable)};
				}
				// The executable fills the name in while it runs: GOG's build its own.
				if (const auto gog = gog_file()) {
					return {std::string{REL::game::gog_log_folder},
					        fmt::format("a GOG install, recognised by its {} file", *gog)};
				}
				return {std::string{REL::game::se_log_folder},
				        "the name the game gives it while it runs; a GOG install, recognised by its goggame-*.info "
				        "file, would use \"" +
				            std::string{REL::game::gog_log_folder} + "\""};
			}

			// The log's place is kept for every game whose version is known (the log command reads a
			// log a game wrote before, whatever is missing now); a_say: named in the findings too.
			void describe_log_file(bool a_say)
			{
				const auto [named, why] = game_folder_name();
				std::optional<std::filesystem::path> folder;
				if (named) {
					folder = path_from_utf8(*named).value_or("?");
				}
				const auto relative =
				    SKSE::log::log_file_in(SKSE::log::log_folder_in({}, *_report.runtime, folder), plugin_name);
				if (const auto documents = documents_folder()) {
					// Windows: the Documents known folder, wherever OneDrive or a redirection keeps it.
					_report.log_file = utf8(*documents / relative);
				} else {
					std::vector<std::string> parts{"Documents"};
					for (const auto& part : relative) {
						parts.push_back(utf8(part));
					}
					_report.log_file = fmt::format("{}", fmt::join(parts, "\\"));
				}
				if (a_say) {
					add("log file", Severity::ok, fmt::format("{} ({})", _report.log_file, why));
				}

				// On Linux the game runs in a Proton prefix next to its Steam library folder.
				if (!proton_possible) {
					return;
				}
				std::error_code error;
				const auto game =
				    std::filesystem::weakly_canonical(std::filesystem::absolute(_options.folder, error), error);
				const auto common = game.parent_path();
				if (error || common.filename() != "common" || common.parent_path().filename() != "steamapps") {
					if (!a_say) {
						return;
					}
					add("log file", Severity::note,
					    "under Linux the log is in the Documents folder of the Windows user of the game's wine or "
					    "Proton prefix (drive_c/users/<user>/Documents); this folder is not in a Steam library, so "
					    "its prefix is not known");
					return;
				}
				const auto app =
				    _report.runtime == REL::Runtime::VR ? REL::game::vr_steam_app : REL::game::se_steam_app;
				const auto proton = common.parent_path() / "compatdata" / std::string{app} / "pfx" / "drive_c" /
				                    "users" / "steamuser" / "Documents" / relative;
				_report.proton_log_file = proton;
				if (a_say) {
					add("log file", Severity::ok, fmt::format("under Proton: {}", utf8(proton)));
				}
			}

			// The verdict. Problems that stop the start are counted; the game code's problems leave it
			// starting, with patches left alone, and are said beside whatever else the verdict says.
			void conclude()
			{
				const auto problems =
				    std::count_if(_report.findings.begin(), _report.findings.end(), [](const ReportLine& f) {
					    return f.severity == Severity::problem && !f.starts_anyway;
				    });
				const auto partial = _report.code ? partial_start(*_report.code) : std::nullopt;
				if (problems == 0 && partial) {
					add("plugin", Severity::problem, *partial, std::string{mend_and_rerun});
					_report.findings.back().starts_anyway = true;
				} else if (problems == 0) {
					add("plugin", Severity::ok, "would start");
				} else if (problems == 1 && !_report.installed) {
					add("plugin", Severity::problem,
					    partial ? fmt::format("would not start: it is not installed; once installed it {}", *partial)
					            : std::string{"would not start: it is not installed; everything else is in place, so "
					                          "once installed it would start"},
					    partial ? std::string{mend_and_rerun}
					            : std::string{"install the plugin (the line above says how), then run tcmwd-check "
					                          "again"});
				} else if (partial) {
					// The code's lines are problems too, but not the ones that stop it.
					add("plugin", Severity::problem,
					    fmt::format("would not start: {} of the problems above {} it{}; once {} mended it {}", problems,
					                problems == 1 ? "stops" : "stop",
					                _report.installed ? "" : ", its not being installed among them",
					                problems == 1 ? "that is" : "they are", *partial),
					    std::string{mend_and_rerun});
				} else {
					add("plugin", Severity::problem,
					    fmt::format("would not start: {} problem{} above{}", problems, problems == 1 ? "" : "s",
					                _report.installed ? "" : ", its not being installed among them"),
					    std::string{mend_and_rerun});
				}
				// Where the log will be, said for a game the plugin would start in (once installed).
				if (_report.version && _report.runtime) {
					describe_log_file(problems == (_report.installed ? 0 : 1));
				}
			}

#ifdef _WIN32
			static constexpr bool proton_possible = false;
#else
			static constexpr bool proton_possible = true;
#endif

			const CheckOptions& _options;
			CheckReport _report;
			MisplacedSearch _search{_options.folder};
			std::vector<std::string> _foundNowhere; // the files missing that no misplaced copy stands in for
			std::optional<std::filesystem::path> _exePath;
			REL::FileContents _exeBytes;
			std::optional<PeImage> _image;
		};
	} // namespace

	std::string extender_library(REL::Runtime a_runtime, const REL::Version& a_version)
	{
		const auto prefix =
		    a_runtime == REL::Runtime::VR ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
		return fmt::format("{}{}_{}_{}.dll", prefix, a_version.major(), a_version.minor(), a_version.patch());
	}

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

	CheckReport run_check(const CheckOptions& a_options)
	{
		return Checker{a_options}.run();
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
