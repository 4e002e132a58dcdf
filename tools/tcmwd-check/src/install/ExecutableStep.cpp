#include "install/Checker.h"

#include <algorithm>
#include <memory>
#include <new>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "REL/ModuleMessages.h"
#include "base/Files.h"
#include "base/RegularFile.h"
#include "install/ImageBytes.h"
#include "install/VersionText.h"

namespace tcmwd::check
{
	namespace
	{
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
	} // namespace

	std::string file_fault(FileState a_state, const std::error_code& a_error)
	{
		switch (a_state) {
		case FileState::regular:
			return {};
		case FileState::missing:
			return "is not there";
		case FileState::dangling_link:
			return "is a link whose target is not there";
		case FileState::folder:
			return "is a folder, not a file";
		case FileState::not_a_file:
			return "is not a file (a FIFO, a device or a socket), and is not read";
		case FileState::unreadable:
			break;
		}
		return fmt::format("cannot be read: {}", error_words(a_error));
	}

	bool Checker::find_executable()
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
	void Checker::describe_executable_choice()
	{
		const auto& name = *_report.executable;
		if (!is_game_executable_name(name)) {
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
	std::optional<std::string> Checker::not_the_game(std::string_view a_name) const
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

	// The executable opened and its headers parsed; false, with the line that says why, when it is
	// not the game's or cannot be read.
	bool Checker::load_executable(std::string_view a_fatal)
	{
		const auto& name = *_report.executable;
		auto file = RegularFile::open(*_exePath);
		const auto size = file.size();
		if (file.is_open() && size <= largest_executable) {
			try {
				_image = PeImage::parse(std::make_shared<FileBytes>(std::move(file)));
			} catch (const std::bad_alloc&) {
				_image.reset();
			}
		}
		if (const auto what = not_the_game(name)) {
			add("executable", Severity::problem, fmt::format("{} is {}, not the game's executable", name, *what),
			    fmt::format("name the game's folder (the one that holds {}) or the game's executable in it",
			                executable_names()));
			return false;
		}
		if (const auto fault = file_fault(file.state(), file.error()); !fault.empty()) {
			add("executable", Severity::problem, fmt::format("{} {}", name, fault),
			    file.state() == FileState::unreadable ? std::string{"check that the file can be read by your user"}
			                                          : std::string{verify_files});
			return false;
		}
		if (size > largest_executable) {
			add("executable", Severity::problem,
			    fmt::format("{} is {} bytes, far larger than any game executable (the checker reads none above {} "
			                "MiB): it is not the game's file",
			                name, size, largest_executable >> 20),
			    std::string{verify_files});
			return false;
		}
		if (!_image) {
			add("executable", Severity::problem, fmt::format("{} is not a Windows program; {}", name, a_fatal),
			    std::string{verify_files});
			return false;
		}
		return true;
	}

	// A file shorter than its sections say: a download or a copy broken off.
	void Checker::say_cut_short()
	{
		add("executable", Severity::problem,
		    fmt::format("{} is cut short ({} bytes, its sections need {})", *_report.executable, _image->file_size(),
		                _image->sections_end()),
		    std::string{verify_files});
	}

	bool Checker::read_version()
	{
		const auto& name = *_report.executable;
		const auto fatal =
		    fmt::format("the game would end at start-up with \"{}\"", first_line(REL::messages::no_file_version(name)));
		if (!load_executable(fatal)) {
			return false;
		}
		const auto text = _image->product_version();
		const bool cutShort = _image->file_size() < _image->sections_end();
		if (text.status != VersionStatus::ok && cutShort) {
			say_cut_short();
			return false;
		}
		if (text.status != VersionStatus::ok) {
			add("executable", Severity::problem, fmt::format("{} {}; {}", name, version_fault(text.status), fatal),
			    std::string{verify_files});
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
		describe_version(text.text);
		if (cutShort) {
			say_cut_short();
		}
		describe_executable_choice();
		return true;
	}

	// The executable's line: its version as written and as the plugin reads it.
	void Checker::describe_version(const std::u16string& a_text)
	{
		const auto& name = *_report.executable;
		const auto& version = *_report.version;
		if (const auto otherwise = parts_read_otherwise(a_text); !otherwise.empty()) {
			std::vector<std::string> parts;
			for (const auto& part : otherwise) {
				parts.push_back(fmt::format("{} as {}", part.written, part.read));
			}
			add("executable", Severity::note,
			    fmt::format("{}, ProductVersion {}, which the plugin reads as {}: it keeps the low 16 bits of "
			                "each part ({}), and what follows goes by that version",
			                name, *_report.product_version_text, version.to_string("."), fmt::join(parts, ", ")));
		} else {
			add("executable", Severity::ok,
			    fmt::format("{}, ProductVersion {} (read as {})", name, *_report.product_version_text,
			                version.to_string(".")));
		}
	}
} // namespace tcmwd::check
