#include "base/FolderView.h"

#include "base/Files.h"

namespace tcmwd::check
{
	std::optional<ListedEntry> FolderView::find(std::string_view a_name) const
	{
		const auto& all = entries();
		for (const auto& entry : all) {
			if (entry.name == a_name) {
				return entry;
			}
		}
		for (const auto& entry : all) {
			if (same_ignoring_case(entry.name, a_name)) {
#ifdef _WIN32
				// Windows answers to the name asked for, whatever its letter case: so does the path.
				if (const auto asked = path_from_utf8(a_name)) {
					auto found = entry;
					found.path.replace_filename(*asked);
					return found;
				}
#endif
				return entry;
			}
		}
		const auto now = state();
		if (now == FolderState::cut_short || now == FolderState::unreadable) {
			return look_up(a_name);
		}
		return std::nullopt;
	}

	EntryKind entry_kind(const std::filesystem::path& a_path)
	{
		std::error_code error;
		const auto own = std::filesystem::symlink_status(a_path, error);
		const bool link = own.type() == std::filesystem::file_type::symlink;
		const auto target = link ? std::filesystem::status(a_path, error) : own;
		switch (target.type()) {
		case std::filesystem::file_type::regular:
			return link ? EntryKind::link_to_file : EntryKind::file;
		case std::filesystem::file_type::directory:
			return link ? EntryKind::link_to_folder : EntryKind::folder;
		case std::filesystem::file_type::not_found:
		case std::filesystem::file_type::none: // a link that leads round in a loop, or through a folder not open to us
			return link ? EntryKind::dangling_link : EntryKind::other;
		default:
			break;
		}
		return EntryKind::other;
	}
} // namespace tcmwd::check
