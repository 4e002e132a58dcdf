/*
 * Finds the game's executable, opens it, reads its ProductVersion and turns the result into report
 * lines for the player. check_executable runs the steps in order: find_executable settles the name
 * and path, load_executable parses the headers or says why not, and the version text is then read
 * and parsed. A step that fails adds its own line and ends the check there, so the findings hold a
 * game only when the steps got through. A file cut short that still shows a good version gets
 * through too, with a problem line.
 */
#include "install/ExecutableStep.h"

#include <algorithm>
#include <memory>
#include <new>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "REL/ModuleMessages.h"
#include "base/Files.h"
#include "base/RegularFile.h"
#include "base/SystemFiles.h"
#include "base/Utf8.h"
#include "install/FileWords.h"
#include "install/ImageBytes.h"
#include "install/PluginName.h"
#include "install/VersionText.h"

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] std::string narrow(const std::u16string& a_text)
		{
			// The version text is digits and points; anything else is shown as a question mark.
			std::string text;
			// Works on single UTF-16 units, so a character stored as a surrogate pair comes out as
			// two question marks.
			for (const auto c : a_text) {
				text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
			}
			return text;
		}

		[[nodiscard]] std::wstring widen(const std::u16string& a_text)
		{
			// Copies unit by unit, which is enough for digits and points; where wchar_t is wider
			// than 16 bits, surrogate pairs are not joined.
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
		// The executable's file, found in the game folder; the line that says so when it is not there.
		[[nodiscard]] std::optional<ListedEntry> find_executable(const CheckOptions& a_options, Listings& a_listings,
		                                                         ExecutableFindings& a_out)
		{
			// A name given in the options is the only one tried: when it is missing there is no
			// fallback to the usual names.
			if (a_options.executable) {
				auto found = a_listings.find(*a_options.executable);
				if (!found) {
					a_out.lines.push_back({"executable", Severity::problem,
					                       fmt::format("{} is not in {}", visible_field(*a_options.executable),
					                                   visible_field(utf8(a_options.folder))),
					                       "name the game's folder and the executable in it"});
					return std::nullopt;
				}
				a_out.name = *a_options.executable;
				return found;
			}
			// The order of this list decides when several are present; describe_executable_choice
			// later tells the player when both the VR and the SE executable are there.
			for (const auto name : REL::game::executables) {
				if (auto found = a_listings.find(name)) {
					a_out.name = std::string{name};
					return found;
				}
			}
			// A game folder that cannot be looked into holds what it holds: it is said so, not that the
			// executable is missing.
			if (const auto& folder = a_listings.folder(""); folder.state() == FolderState::unreadable) {
				a_out.lines.push_back(
				    {"executable", Severity::problem,
				     fmt::format("the folder {} cannot be looked into ({}), so whether it holds {} is not known",
				                 visible_field(utf8(a_options.folder)), system_words(folder.error()),
				                 executable_names()),
				     "give your user the right to read that folder (its permissions), then run tcmwd-check again"});
				return std::nullopt;
			}
			a_out.lines.push_back(
			    {"executable", Severity::problem,
			     fmt::format("neither {} nor {} is in {}", REL::game::vr_executable, REL::game::se_executable,
			                 visible_field(utf8(a_options.folder))),
			     fmt::format("run tcmwd-check in the game's folder (the one that holds {}), or name that "
			                 "folder: tcmwd-check \"<game folder>\"",
			                 executable_names())});
			return std::nullopt;
		}

		// A file players take for the game: the plugin, a launcher, the script extender's loader.
		[[nodiscard]] std::optional<std::string> not_the_game(std::string_view a_name, const PeImage* a_image)
		{
			// The names come first because they need no image, so a launcher is recognised even
			// when its file could not be opened or parsed.
			if (same_ignoring_case(a_name, REL::game::se_launcher)) {
				return "the game's launcher";
			}
			if (same_ignoring_case(a_name, REL::game::se_extender_loader) ||
			    same_ignoring_case(a_name, REL::game::vr_extender_loader)) {
				return "the script extender's loader";
			}
			if (!a_image) {
				return std::nullopt;
			}
			// Asked before the DLL test, whose answer for the plugin's own file would be the
			// vaguer "a library".
			const auto internal = a_image->version_string("InternalName");
			if (internal.status == VersionStatus::ok && narrow(internal.text) == plugin_name) {
				return fmt::format("{}'s own file", plugin_name);
			}
			if (a_image->is_dll()) {
				return std::string{"a library (its header marks it a DLL)"};
			}
			return std::nullopt;
		}

		// The executable opened and its headers parsed; absent, with the line that says why, when it is
		// not the game's or cannot be read.
		[[nodiscard]] std::optional<PeImage> load_executable(const std::string& a_name,
		                                                     const std::filesystem::path& a_path,
		                                                     std::string_view a_fatal, std::vector<ReportLine>& a_lines)
		{
			auto file = RegularFile::open(a_path);
			// Size, state and error are copied out now because the file is moved into the image's
			// bytes below, and the messages further down still need them.
			const auto size = file.size();
			const auto state = file.state();
			const auto error = file.error();
			std::optional<PeImage> image;
			if (file.is_open() && size <= largest_executable) {
				try {
					image = PeImage::parse(std::make_shared<FileBytes>(std::move(file)));
				} catch (const std::bad_alloc&) {
					image.reset();
				}
			}
			// Being the wrong program outranks the other faults: advice to verify the game's files
			// would not help someone who named the launcher.
			if (const auto what = not_the_game(a_name, image ? &*image : nullptr)) {
				a_lines.push_back(
				    {"executable", Severity::problem, fmt::format("{} is {}, not the game's executable", a_name, *what),
				     fmt::format("name the game's folder (the one that holds {}) or the game's executable in it",
				                 executable_names())});
				return std::nullopt;
			}
			// The image is also empty for a file that could not be opened or is too large, so both
			// of those tests must come before the one for a missing image.
			if (const auto fault = file_fault(state, error); !fault.empty()) {
				a_lines.push_back({"executable", Severity::problem, fmt::format("{} {}", a_name, fault),
				                   state == FileState::unreadable
				                       ? std::string{"check that the file can be read by your user"}
				                       : std::string{verify_files}});
				return std::nullopt;
			}
			// The shift by 20 in the message turns bytes into MiB: 104857600 bytes would show as
			// 100.
			if (size > largest_executable) {
				a_lines.push_back(
				    {"executable", Severity::problem,
				     fmt::format("{} is {} bytes, far larger than any game executable (the checker reads none above "
				                 "{} MiB): it is not the game's file",
				                 a_name, size, largest_executable >> 20),
				     std::string{verify_files}});
				return std::nullopt;
			}
			if (!image) {
				a_lines.push_back({"executable", Severity::problem,
				                   fmt::format("{} is not a Windows program; {}", a_name, a_fatal),
				                   std::string{verify_files}});
				return std::nullopt;
			}
			return image;
		}

		// A file shorter than its sections say: a download or a copy broken off.
		[[nodiscard]] ReportLine cut_short_line(const std::string& a_name, const PeImage& a_image)
		{
			return {"executable", Severity::problem,
			        fmt::format("{} is cut short ({} bytes, its sections need {})", a_name, a_image.file_size(),
			                    a_image.sections_end()),
			        std::string{verify_files}};
		}

		// The executable's line: its version as written and as the plugin reads it.
		[[nodiscard]] ReportLine version_line(const std::string& a_name, const std::u16string& a_text,
		                                      const std::string& a_shown, const REL::Version& a_version)
		{
			// An empty list means no part lost anything to the 16-bit limit. A part written as
			// 65633 reads as 65633 - 65536 = 97, and the note then shows "65633 as 97".
			if (const auto otherwise = parts_read_otherwise(a_text); !otherwise.empty()) {
				std::vector<std::string> parts;
				for (const auto& part : otherwise) {
					parts.push_back(fmt::format("{} as {}", part.written, part.read));
				}
				return {"executable", Severity::note,
				        fmt::format("{}, ProductVersion {}, which the plugin reads as {}: it keeps the low 16 bits "
				                    "of each part ({}), and what follows goes by that version",
				                    a_name, a_shown, a_version.to_string("."), fmt::join(parts, ", "))};
			}
			return {"executable", Severity::ok,
			        fmt::format("{}, ProductVersion {} (read as {})", a_name, a_shown, a_version.to_string("."))};
		}

		// Notes that belong after the executable's own line.
		void describe_executable_choice(const CheckOptions& a_options, Listings& a_listings, const std::string& a_name,
		                                std::vector<ReportLine>& a_lines)
		{
			// This runs after the version was read, so the advice to set SKSE_RUNTIME goes only to
			// a file that has a usable version.
			if (!is_game_executable_name(a_name)) {
				a_lines.push_back(
				    {"executable", Severity::note,
				     fmt::format("{} is not a name the plugin looks for", visible_field(a_name)),
				     fmt::format("start the game with the environment variable SKSE_RUNTIME set to {}, or the game "
				                 "would end at start-up with \"{}\"",
				                 visible_field(a_name),
				                 first_line(REL::messages::no_module_handle(REL::game::se_executable)))});
			}
			// Said only when the choice was made here; with an executable named in the options the
			// player has already chosen.
			if (!a_options.executable && same_ignoring_case(a_name, REL::game::vr_executable) &&
			    a_listings.find(REL::game::se_executable)) {
				a_lines.push_back({"executable", Severity::note,
				                   fmt::format("{} is here as well; this checks {}, which the plugin looks for first",
				                               REL::game::se_executable, REL::game::vr_executable),
				                   fmt::format("to check {} too: tcmwd-check --exe {} \"{}\"", REL::game::se_executable,
				                               REL::game::se_executable, visible_field(utf8(a_options.folder)))});
			}
		}
	} // namespace

	std::string executable_names()
	{
		return fmt::format("{} or {}", REL::game::se_executable, REL::game::vr_executable);
	}

	// The findings show how far the check got: name is set once a file was found,
	// product_version_text once a version text was read, and game only at the very end.
	ExecutableFindings check_executable(const CheckOptions& a_options, Listings& a_listings)
	{
		ExecutableFindings out;
		const auto found = find_executable(a_options, a_listings, out);
		if (!found) {
			return out;
		}
		// find_executable sets the name whenever it returns an entry, so it is present here; the
		// reference stays good because the name is not assigned again.
		const auto& name = *out.name;
		// Built once, since an image that does not parse, a version that cannot be read and a text
		// that is no version all end the same way for the player.
		const auto fatal =
		    fmt::format("the game would end at start-up with \"{}\"", first_line(REL::messages::no_file_version(name)));
		auto image = load_executable(name, found->path, fatal, out.lines);
		if (!image) {
			return out;
		}
		const auto text = image->product_version();
		// Compared before the version is judged, because a missing tail can itself be why the
		// version cannot be read; in that case the cut alone is reported.
		const bool cutShort = image->file_size() < image->sections_end();
		if (text.status != VersionStatus::ok && cutShort) {
			out.lines.push_back(cut_short_line(name, *image));
			return out;
		}
		if (text.status != VersionStatus::ok) {
			out.lines.push_back({"executable", Severity::problem,
			                     fmt::format("{} {}; {}", name, version_fault(text.status), fatal),
			                     std::string{verify_files}});
			return out;
		}
		// Stored before parsing, so that a text that is no version can be quoted and stays in the
		// findings.
		out.product_version_text = narrow(text.text);
		// Parses the original text, not the narrowed copy, where a question mark may have replaced
		// a character.
		const auto version = REL::parse_product_version(widen(text.text));
		if (!version) {
			out.lines.push_back({"executable", Severity::problem,
			                     fmt::format("{} has the ProductVersion \"{}\", which is not a version; {}", name,
			                                 *out.product_version_text, fatal),
			                     std::string{verify_files}});
			return out;
		}
		out.lines.push_back(version_line(name, text.text, *out.product_version_text, *version));
		// A cut file with a readable version gets its problem line after the version line, and the
		// check still goes on to fill in the game.
		if (cutShort) {
			out.lines.push_back(cut_short_line(name, *image));
		}
		describe_executable_choice(a_options, a_listings, name, out.lines);
		// Comes last because the image is moved away here, and cut_short_line above still needs
		// it.
		out.game.emplace(GameExecutable{name, found->path, std::move(*image), *version, REL::runtime_of(*version)});
		return out;
	}
} // namespace tcmwd::check
