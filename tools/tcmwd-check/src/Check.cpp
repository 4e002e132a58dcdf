/*
 * Examines a game folder and builds a report on whether the plugin would start there. run_check
 * runs one Checker, whose steps share the report, the executable's bytes and the image parsed from
 * them. The executable is found and its version read first; the runtime, address library and game
 * code are checked only if that worked, since they need the version. The plugin file check and the
 * verdict follow in either case. Steps append findings and the verdict is counted from them, so it
 * has to come after the checks. The functions at the end turn enumeration values into display
 * text.
 */
#include "Check.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "Files.h"
#include "PeImage.h"
#include "REL/AddressLibraryNames.h"
#include "REL/FileContents.h"
#include "SKSE/Logger.h"
#include "SKSE/MinimumVersions.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;

		// The executables the plugin looks for, in its order.
		constexpr std::array<std::string_view, 2> default_executables{"SkyrimVR.exe", "SkyrimSE.exe"};

		// The VR log folder has this fixed name; for the other runtimes describe_log_file() looks
		// the name up through the address library.
		constexpr std::string_view vr_game_folder = "Skyrim VR";
		// The game's folder name never needs more room than a path has.
		constexpr std::size_t folder_name_limit = 260;

		// Steam's application numbers, which name the game's Proton prefix.
		constexpr std::string_view special_edition_app = "489830";
		constexpr std::string_view vr_app = "611670";

		constexpr std::string_view verify_files =
		    "verify the game's files (Steam: the game's Properties, Installed Files, Verify integrity) or reinstall "
		    "the game";

		// A message without a line break is kept whole: find() then returns npos, and substr()
		// stops at the end of the text.
		[[nodiscard]] std::string first_line(std::string_view a_message)
		{
			return std::string{a_message.substr(0, a_message.find('\n'))};
		}

		[[nodiscard]] std::string narrow(const std::u16string& a_text)
		{
			// The version text is digits and points; anything else is shown as a question mark.
			std::string text;
			for (const auto c : a_text) {
				// The kept range is printable ASCII, 0x20 to 0x7E. A character stored as a
				// surrogate pair gives two question marks, one for each unit.
				text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
			}
			return text;
		}

		// Copies unit by unit, only to change the character type for parse_product_version.
		// Nothing is decoded: a surrogate pair stays two units even where wchar_t has 32 bits.
		[[nodiscard]] std::wstring widen(const std::u16string& a_text)
		{
			return {a_text.begin(), a_text.end()};
		}

		// u8string() gives UTF-8 whatever the platform's own path encoding is, but as char8_t,
		// which std::string does not take; hence the cast.
		[[nodiscard]] std::string utf8(const std::filesystem::path& a_path)
		{
			const auto text = a_path.u8string();
			return {reinterpret_cast<const char*>(text.data()), text.size()};
		}

		// Special Edition and Anniversary Edition files come under the same package name, so the
		// text also has to say which of the two is meant. An unknown runtime gets the Special
		// Edition text.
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
			default:
				return fmt::format("\"Address Library for SKSE Plugins\", the Special Edition file for game version {}",
				                   a_version.to_string("."));
			}
		}

		// The state of one check. It serves for a single run(), which moves the report out, and it
		// keeps a reference to the options, so these must outlive it.
		class Checker
		{
		public:
			explicit Checker(const CheckOptions& a_options) : _options(a_options) { _report.folder = a_options.folder; }

			CheckReport run()
			{
				// The order matters: read_version() dereferences the path and name that
				// find_executable() sets when it succeeds, and the three checks inside dereference
				// the version and runtime that read_version() sets. check_library() comes before
				// check_game_code(), which passes the library result on.
				if (find_executable() && read_version()) {
					check_runtime();
					check_library();
					check_game_code();
				}
				check_plugin_file();
				conclude();
				// _report is a member, so a plain return would copy it.
				return std::move(_report);
			}

		private:
			// The new finding is the last one until the next call; check_ids() and conclude() rely
			// on that when they change findings.back() after adding a line.
			void add(std::string a_subject, Severity a_severity, std::string a_text, std::string a_remedy = {})
			{
				_report.findings.push_back({std::move(a_subject), a_severity, std::move(a_text), std::move(a_remedy)});
			}

			bool find_executable()
			{
				// A name given in the options replaces the search: if that file is missing, the
				// default names are not tried.
				if (_options.executable) {
					_exePath = find_ignoring_case(_options.folder, *_options.executable);
					if (!_exePath) {
						add("executable", Severity::problem,
						    fmt::format("{} is not in {}", *_options.executable, utf8(_options.folder)),
						    "name the game's folder and the executable in it");
						return false;
					}
					_report.executable = *_options.executable;
					add("executable", Severity::note,
					    fmt::format("{} is not a name the plugin looks for", *_options.executable),
					    fmt::format("start the game with the environment variable SKSE_RUNTIME set to {}, or the game "
					                "would end at start-up with \"Failed to obtain module handle for: "
					                "\"SkyrimSE.exe\".\"",
					                *_options.executable));
					return true;
				}
				for (const auto name : default_executables) {
					// The first match wins, so a folder that holds both executables is checked as
					// SkyrimVR.exe. The assignment leaves the path in _exePath, or empties it when
					// nothing was found.
					if ((_exePath = find_ignoring_case(_options.folder, name))) {
						_report.executable = std::string{name};
						return true;
					}
				}
				add("executable", Severity::problem,
				    fmt::format("neither SkyrimVR.exe nor SkyrimSE.exe is in {}", utf8(_options.folder)),
				    "run tcmwd-check in the game's folder (the one that holds SkyrimSE.exe or SkyrimVR.exe), or "
				    "name that folder: tcmwd-check \"<game folder>\"");
				return false;
			}

			// Returns true only with _image, version and runtime set; later steps use them without
			// testing. Every failure adds one problem and leaves version and runtime empty.
			bool read_version()
			{
				const auto& name = *_report.executable;
				const auto fatal = fmt::format("the game would end at start-up with \"Failed to obtain file version "
				                               "info for: {}\"",
				                               name);
				_exeBytes = REL::read_whole_file(*_exePath);
				if (_exeBytes.status != REL::FileStatus::ok) {
					add("executable", Severity::problem, fmt::format("{} cannot be read", name),
					    "check that the file can be read by your user");
					return false;
				}
				_image = PeImage::parse(_exeBytes.bytes());
				if (!_image) {
					add("executable", Severity::problem, fmt::format("{} is not a Windows program; {}", name, fatal),
					    std::string{verify_files});
					return false;
				}
				const auto text = _image->product_version();
				// Stays empty only for the ok status: default shares the last case, so the message
				// below has a reason for any other value.
				std::string_view reason;
				switch (text.status) {
				case VersionStatus::ok:
					break;
				case VersionStatus::no_version_resource:
					reason = "has no version resource";
					break;
				case VersionStatus::damaged_resource:
					reason = "has a damaged version resource";
					break;
				case VersionStatus::no_product_version:
				default:
					reason = "has no ProductVersion text in its US-English version strings (040904B0)";
					break;
				}
				if (text.status != VersionStatus::ok) {
					add("executable", Severity::problem, fmt::format("{} {}; {}", name, reason, fatal),
					    std::string{verify_files});
					return false;
				}
				// Stored before parsing, so that the report shows the text even when it turns out
				// not to be a version.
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
				add("executable", Severity::ok,
				    fmt::format("{}, ProductVersion {} (read as {})", name, *_report.product_version_text,
				                version->to_string(".")));
				return true;
			}

			void check_runtime()
			{
				const auto runtime = *_report.runtime;
				const auto& version = *_report.version;
				// A null pointer means that no minimum is unmet. A version that is too old adds a
				// problem but does not end the run, so the player also learns about the library
				// and the game code in the same report.
				if (const auto* minimum = SKSE::unmet_minimum(runtime, version)) {
					add("runtime", Severity::problem,
					    fmt::format("{} {} is older than {}, the oldest the plugin supports: the script extender "
					                "would not load the plugin (\"Unsupported runtime version {}\")",
					                runtime_name(runtime), version.to_string("."), minimum->version.to_string("."),
					                version.to_string("-")),
					    "update the game");
					return;
				}
				add("runtime", Severity::ok, std::string{runtime_name(runtime)});
			}

			void check_library()
			{
				const auto runtime = *_report.runtime;
				const auto& version = *_report.version;
				// The qualified name is needed: inside the class, check_library alone would find
				// this member function, which takes no arguments. The result is stored whatever
				// its status, as the code check and the log file line look at it later.
				_report.library = tcmwd::check::check_library(_options.folder, runtime, version);
				const auto& library = *_report.library;
				const auto& file = library.relative;
				// Only the first line of the plugin's message is quoted, which keeps the finding
				// on one line.
				const auto fatal =
				    fmt::format("the game would end at start-up with \"{}\"", first_line(library.plugin_message));
				const auto package = library_package(runtime, version);

				switch (library.status) {
				case LibraryStatus::ok:
					// Ids are looked up only in the table of a file that passed. Otherwise one bad
					// file could add a further finding for each id.
					check_ids();
					return;
				case LibraryStatus::missing:
					add("address library", Severity::problem, fmt::format("{} is missing; {}", file, fatal),
					    fmt::format("install {} with your mod manager", package));
					return;
				case LibraryStatus::unreadable:
					add("address library", Severity::problem, fmt::format("{} cannot be read; {}", file, fatal),
					    "check that the file can be read by your user, or install it again");
					return;
				case LibraryStatus::wrong_format: {
					const auto wanted = REL::address_library_format(runtime);
					add("address library", Severity::problem,
					    fmt::format("{} has the format {}, the {} needs the format {}; {}", file, library.format,
					                runtime_name(runtime), wanted, fatal),
					    fmt::format("the file comes from the wrong package: install {}", package));
					return;
				}
				case LibraryStatus::version_mismatch:
					add("address library", Severity::problem,
					    fmt::format("{} is made for game version {}, the game is {}; {}", file,
					                library.file_version ? library.file_version->to_string(".") : "?",
					                version.to_string("."), fatal),
					    fmt::format("the file was renamed or comes from another package: install {}", package));
					return;
				case LibraryStatus::truncated:
					add("address library", Severity::problem, fmt::format("{} is truncated; {}", file, fatal),
					    fmt::format("the download was cut short: download and install {} again", package));
					return;
				case LibraryStatus::damaged:
				// A status without a case of its own is reported as damage, so it cannot pass for
				// ok.
				default:
					add("address library", Severity::problem, fmt::format("{} is damaged; {}", file, fatal),
					    fmt::format("download and install {} again", package));
					return;
				}
			}

			// Looks up each id the plugin uses on this runtime, then adds one summary line
			// followed by one line for each missing id. With 12 ids checked and 2 missing, the
			// summary says that 10 of the 12 are present.
			void check_ids()
			{
				const auto runtime = *_report.runtime;
				const auto& library = *_report.library;
				for (const auto& entry : Hooks::plugin_ids) {
					const auto id = entry.for_runtime(runtime);
					// Zero is taken as "not used on this runtime": the entry is neither counted
					// nor reported.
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
					// back() is still the summary, because the lines for single ids are added
					// further down. If only log folder ids are missing the summary becomes ok; one
					// missing id of another use keeps it a problem. With nothing missing, all_of
					// is true as well and the severity was ok already.
					_report.findings.back().severity = Severity::ok;
				}

				for (const auto& missing : _report.missing_ids) {
					const auto fatal =
					    fmt::format("\"Failed to find the id within the address library: {}\"", missing.id);
					const auto subject = fmt::format("id {}", missing.id);
					const auto what = missing.entry.what;
					// The use decides how much a missing id matters: one for the log folder is
					// only a note, the others are problems that differ in when the game would end.
					// A use without its own case is treated like a start-up id.
					switch (missing.entry.use) {
					case Hooks::IdUse::log_folder:
						add(subject, Severity::note,
						    fmt::format("missing ({}): the plugin writes its log to the fallback folder \"{}\" and "
						                "says so in its second line",
						                what, SKSE::log::fallback_game_folder));
						break;
					case Hooks::IdUse::first_use:
						add(subject, Severity::problem,
						    fmt::format("missing ({}): the game would end the first time the plugin needs it, with {}",
						                what, fatal),
						    "this address library lacks an id the plugin needs: look for a newer release of the "
						    "address library or of this plugin for your game version");
						break;
					case Hooks::IdUse::image_load:
					case Hooks::IdUse::installation:
					default:
						add(subject, Severity::problem,
						    fmt::format("missing ({}): the game would end at start-up with {}", what, fatal),
						    "this address library lacks an id the plugin needs: look for a newer release of the "
						    "address library or of this plugin for your game version");
						break;
					}
				}
			}

			void check_game_code()
			{
				// check_library() has filled in the library by now, whatever its status, so the
				// pointer leads to the report's own entry.
				_report.code = check_code(*_image, *_report.executable, *_report.runtime,
				                          _report.library ? &*_report.library : nullptr);
				auto lines = code_findings(*_report.code, *_report.executable, *_report.version);
				std::move(lines.begin(), lines.end(), std::back_inserter(_report.findings));
			}

			void check_plugin_file()
			{
				const auto relative = fmt::format("Data/SKSE/Plugins/{}.dll", plugin_name);
				// A missing file is only a note and never changes the verdict, since a virtual
				// Data folder can hide it from a check run outside the mod manager.
				if (find_ignoring_case(_options.folder, relative)) {
					add("plugin file", Severity::ok, relative);
				} else {
					add("plugin file", Severity::note, fmt::format("{} is not in the game folder", relative),
					    "install the release archive with your mod manager (a mod manager with a virtual Data "
					    "folder, such as Mod Organizer 2, keeps it elsewhere: run tcmwd-check from inside it)");
				}
			}

			// The game's own folder name, as the executable holds it before it runs.
			[[nodiscard]] std::optional<std::string> stored_folder_name(std::uint64_t a_offset) const
			{
				if (!_image) {
					return std::nullopt;
				}
				// The offset leads to a pointer, not to the text, so there are two reads. The
				// pointer is an absolute address based on the image's stated base: with base
				// 0x140000000, the pointer 0x141234560 gives the relative address 0x1234560.
				const auto pointer = _image->u64_at_rva(a_offset);
				// A pointer below the base, such as null, would wrap around in the unsigned
				// subtraction below.
				if (!pointer || *pointer < _image->image_base()) {
					return std::nullopt;
				}
				auto text = _image->c_string_at_rva(*pointer - _image->image_base(), folder_name_limit);
				// An empty name counts as none, so that the caller shows its placeholder and not a
				// path with a blank folder.
				if (!text || text->empty()) {
					return std::nullopt;
				}
				return text;
			}

			// Needs the runtime to be set. The folder comes from the first source that applies:
			// the fixed VR name, the name stored in the executable, a placeholder when the id is
			// known but no name is stored, or the fallback folder when the id or a usable library
			// is missing.
			void describe_log_file()
			{
				std::string folder;
				std::string how;
				if (_report.runtime == REL::Runtime::VR) {
					folder = vr_game_folder;
				} else if (_report.library && _report.library->status == LibraryStatus::ok) {
					// The first entry of plugin_ids is taken as the id of the folder name, so the
					// order of that table matters here.
					const auto id = Hooks::plugin_ids.front().for_runtime(*_report.runtime);
					if (const auto offset = REL::find_offset(_report.library->table, id)) {
						if (auto name = stored_folder_name(*offset)) {
							folder = std::move(*name);
						} else {
							folder = "<the game's folder name>";
							how = fmt::format(" (the game sets the folder name while it runs: \"{}\" for Steam, \"{} "
							                  "GOG\" for GOG)",
							                  SKSE::log::fallback_game_folder, SKSE::log::fallback_game_folder);
						}
					} else {
						folder = SKSE::log::fallback_game_folder;
						how = " (the fallback folder)";
					}
				} else {
					folder = SKSE::log::fallback_game_folder;
					how = " (if the game started: the folder name comes from the address library)";
				}
				_report.log_file = fmt::format("Documents\\My Games\\{}\\SKSE\\{}.log", folder, plugin_name);
				// The explanation goes into the finding only; log_file keeps the bare path.
				add("log file", Severity::ok, _report.log_file + how);

				// On Linux the game runs in a Proton prefix next to its Steam library folder.
				if (!proton_possible) {
					return;
				}
				std::error_code error;
				// Made absolute and resolved first, because a folder given as "." has no parent
				// whose name could be compared.
				const auto game =
				    std::filesystem::weakly_canonical(std::filesystem::absolute(_options.folder, error), error);
				const auto common = game.parent_path();
				// Only a Steam layout gets the second line. /games/steamapps/common/SkyrimVR
				// passes, and for VR its prefix is /games/steamapps/compatdata/611670/pfx; a game
				// folder elsewhere ends here.
				if (error || common.filename() != "common" || common.parent_path().filename() != "steamapps") {
					return;
				}
				const auto app = _report.runtime == REL::Runtime::VR ? vr_app : special_edition_app;
				const auto proton = common.parent_path() / "compatdata" / std::string{app} / "pfx" / "drive_c" /
				                    "users" / "steamuser" / "Documents" / "My Games" /
				                    std::filesystem::path{std::u8string{folder.begin(), folder.end()}} / "SKSE" /
				                    fmt::format("{}.log", plugin_name);
				_report.proton_log_file = utf8(proton);
				add("log file", Severity::ok, fmt::format("under Proton: {}", *_report.proton_log_file));
			}

			void conclude()
			{
				// Counted before the verdict is added, or the verdict would count itself. Problems
				// marked starts_anyway are left out, as they do not keep the plugin from starting.
				const auto problems =
				    std::count_if(_report.findings.begin(), _report.findings.end(),
				                  [](const Finding& f) { return f.severity == Severity::problem && !f.starts_anyway; });
				const auto partial = _report.code ? partial_start(*_report.code) : std::nullopt;
				// A partial start is named only when nothing else prevents the start. Its line is
				// a problem marked starts_anyway, so would_start() remains true while all_clear()
				// becomes false.
				if (problems == 0 && partial) {
					add("plugin", Severity::problem, *partial);
					_report.findings.back().starts_anyway = true;
				} else if (problems == 0) {
					add("plugin", Severity::ok, "would start");
				} else {
					add("plugin", Severity::problem,
					    fmt::format("would not start: {} problem{} above", problems, problems == 1 ? "" : "s"));
				}
				// Version and runtime are set together, so this also guards the runtime that
				// describe_log_file() dereferences.
				if (_report.version) {
					describe_log_file();
				}
			}

#ifdef _WIN32
			static constexpr bool proton_possible = false;
#else
			// A constant and not an #ifdef around the Proton code, so that code is compiled on
			// every platform.
			static constexpr bool proton_possible = true;
#endif

			const CheckOptions& _options;
			CheckReport _report;
			std::optional<std::filesystem::path> _exePath;
			// Declared before _image, so the bytes are destroyed after the image parsed from them.
			REL::FileContents _exeBytes;
			std::optional<PeImage> _image;
		};
	} // namespace

	// Uses the same test as conclude(), so it agrees with the verdict line: "would not start" is
	// itself a problem without starts_anyway.
	bool CheckReport::would_start() const noexcept
	{
		return std::none_of(findings.begin(), findings.end(),
		                    [](const Finding& f) { return f.severity == Severity::problem && !f.starts_anyway; });
	}

	// Stricter than would_start(), as starts_anyway does not excuse a problem here. Notes are
	// still allowed.
	bool CheckReport::all_clear() const noexcept
	{
		return std::none_of(findings.begin(), findings.end(),
		                    [](const Finding& f) { return f.severity == Severity::problem; });
	}

	CheckReport run_check(const CheckOptions& a_options)
	{
		return Checker{a_options}.run();
	}

	std::string_view runtime_name(REL::Runtime a_runtime) noexcept
	{
		// The texts must stay in the order Special Edition, Anniversary Edition, VR, the same as
		// in runtime_code().
		return REL::for_runtime<std::string_view>(a_runtime, "Special Edition", "Anniversary Edition", "Skyrim VR");
	}

	std::string_view runtime_code(REL::Runtime a_runtime) noexcept
	{
		return REL::for_runtime<std::string_view>(a_runtime, "SE", "AE", "VR");
	}

	// An unknown value reads as "problem", so it is not shown as harmless.
	std::string_view severity_name(Severity a_severity) noexcept
	{
		switch (a_severity) {
		case Severity::ok:
			return "ok";
		case Severity::note:
			return "note";
		case Severity::problem:
		default:
			return "problem";
		}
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
		default:
			return "damaged";
		}
	}

	// An unknown use reads as "first use" here, while check_ids() words it as a start-up failure.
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
		default:
			return "first use";
		}
	}
} // namespace tcmwd::check
