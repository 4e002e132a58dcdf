/*
 * Finds the wine prefix behind a path and turns names from inside it into places on the Linux
 * disk. A drive_c folder is the mark of a prefix: prefix_around climbs from a path until it meets
 * one, while prefix_in looks no further than the folder and its pfx. The other lookups start from
 * a prefix the caller already has. Nothing is kept between calls.
 */
#include "games/WinePrefix.h"

#include <array>
#include <system_error>

#include "base/Files.h"
#include "base/FolderListing.h"

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] bool is_folder(const std::filesystem::path& a_path)
		{
			// With an error_code, a path that is missing or cannot be read counts as no folder
			// instead of throwing; a link to a folder counts as one.
			std::error_code error;
			return std::filesystem::is_directory(a_path, error);
		}

		[[nodiscard]] bool holds_drive_c(const std::filesystem::path& a_folder)
		{
			return is_folder(a_folder / "drive_c");
		}

		// The folders in drive_c/users that are no user's own.
		constexpr std::array<std::string_view, 4> shared_users{"Public", "Default", "Default User", "All Users"};

		[[nodiscard]] bool is_shared(std::string_view a_name) noexcept
		{
			for (const auto shared : shared_users) {
				if (same_ignoring_case(a_name, shared)) {
					return true;
				}
			}
			return false;
		}
	} // namespace

	std::optional<std::filesystem::path> prefix_around(const std::filesystem::path& a_path)
	{
		auto folder = a_path.lexically_normal();
		// A trailing slash leaves an empty file name: "/p/drive_c/" must become "/p/drive_c"
		// before its name can match below.
		if (!folder.has_filename() && folder.has_relative_path()) {
			folder = folder.parent_path();
		}
		// The path's own parts, walked up as written: a link on the way stays what it was named.
		for (int level = 0; level < 64; ++level) {
			// For /p/drive_c/Games/x the third round arrives here and gives /p, by name alone.
			if (same_ignoring_case(utf8(folder.filename()), "drive_c") && folder.has_relative_path()) {
				return folder.parent_path();
			}
			if (holds_drive_c(folder)) {
				return folder;
			}
			// The root and the empty path have nothing above them, so the climb ends after they
			// were looked at.
			if (!folder.has_relative_path()) {
				break;
			}
			folder = folder.parent_path();
		}
		return std::nullopt;
	}

	std::optional<std::filesystem::path> prefix_in(const std::filesystem::path& a_folder)
	{
		if (holds_drive_c(a_folder)) {
			return a_folder;
		}
		if (holds_drive_c(a_folder / "pfx")) {
			return a_folder / "pfx";
		}
		return std::nullopt;
	}

	std::optional<std::filesystem::path> windows_user_folder(const std::filesystem::path& a_prefix,
	                                                         std::string_view a_user)
	{
		const auto users = find_ignoring_case(a_prefix, "drive_c/users");
		if (!users) {
			return std::nullopt;
		}
		const FolderListing listing{*users};
		std::optional<std::filesystem::path> only;
		// The loop leaves the last user's folder in only, so that value means something just when
		// own is 1.
		std::size_t own = 0;
		for (const auto& entry : listing.entries()) {
			if (entry.is_folder() && !is_shared(entry.name)) {
				only = entry.path;
				++own;
			}
		}
		// Each name is tried against the whole listing before the next, so steamuser wins wherever
		// it stands in it.
		for (const auto preferred : std::array<std::string_view, 3>{"steamuser", a_user, "deck"}) {
			if (preferred.empty()) {
				continue;
			}
			for (const auto& entry : listing.entries()) {
				if (entry.is_folder() && entry.name == preferred) {
					return entry.path;
				}
			}
		}
		return own == 1 ? only : std::nullopt;
	}

	bool is_windows_drive_path(std::string_view a_text) noexcept
	{
		return a_text.size() >= 3 &&
		       ((a_text[0] >= 'A' && a_text[0] <= 'Z') || (a_text[0] >= 'a' && a_text[0] <= 'z')) && a_text[1] == ':' &&
		       (a_text[2] == '\\' || a_text[2] == '/');
	}

	std::optional<std::filesystem::path> path_in_prefix(const std::filesystem::path& a_prefix,
	                                                    std::string_view a_windowsPath)
	{
		if (!is_windows_drive_path(a_windowsPath)) {
			return std::nullopt;
		}
		// The bit 0x20 makes an ASCII letter lower case: 'C' (0x43) becomes 'c' (0x63).
		const char letter = static_cast<char>(a_windowsPath[0] | 0x20);
		auto drive = a_prefix / "dosdevices" / std::string{letter, ':'};
		if (!is_folder(drive)) {
			if (letter != 'c' || !holds_drive_c(a_prefix)) {
				return std::nullopt;
			}
			drive = a_prefix / "drive_c";
		}
		// The rest, part by part; a part that leaves the drive ("..") is no path in it.
		auto place = drive;
		// For "C:\" nothing is left and the drive itself is the answer.
		std::string_view rest = a_windowsPath.substr(3);
		while (!rest.empty()) {
			const auto end = rest.find_first_of("\\/");
			const auto part = rest.substr(0, end);
			if (part == "..") {
				return std::nullopt;
			}
			if (!part.empty() && part != ".") {
				const auto name = path_from_utf8(part);
				if (!name) {
					return std::nullopt;
				}
				// Windows ignores letter case: the part as the folder holds it, when it is there.
				const auto found = find_ignoring_case(place, part);
				// A part that is not there is appended as written, so the result may name a place
				// that does not exist yet.
				place = found ? *found : place / *name;
			}
			if (end == std::string_view::npos) {
				break;
			}
			rest.remove_prefix(end + 1);
		}
		return place;
	}
} // namespace tcmwd::check
