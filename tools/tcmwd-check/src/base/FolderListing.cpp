/*
 * Reads a folder in the constructor into a sorted list and records how far the reading got.
 * FolderView::find searches that list and turns to look_up when the state says entries may be
 * absent from it.
 */
#include "base/FolderListing.h"

#include <algorithm>

#include "base/Files.h"

namespace tcmwd::check
{
	FolderListing::FolderListing(const std::optional<std::filesystem::path>& a_folder, std::size_t a_limit)
	    : _folder(a_folder)
	{
		if (!_folder) {
			return;
		}
		std::error_code error;
		const auto status = std::filesystem::status(*_folder, error);
		// Tested ahead of error, since status can report an error for a missing path too.
		if (status.type() == std::filesystem::file_type::not_found) {
			return;
		}
		if (!error && status.type() != std::filesystem::file_type::directory) {
			_state = FolderState::not_a_folder;
			return;
		}
		_state = FolderState::listed;
		std::filesystem::directory_iterator it{*_folder, error};
		for (std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
			// Tested before adding, so a folder with exactly a_limit entries still counts as
			// listed.
			if (_entries.size() == a_limit) {
				_state = FolderState::cut_short;
				break;
			}
			_entries.push_back({it->path(), utf8(it->path().filename()), entry_kind(it->path()), {}});
		}
		// Entries read before the error are kept.
		if (error) {
			_state = FolderState::unreadable;
			_error = error;
		}
		std::sort(_entries.begin(), _entries.end(),
		          [](const ListedEntry& a_lhs, const ListedEntry& a_rhs) { return a_lhs.name < a_rhs.name; });
	}

	std::optional<ListedEntry> FolderListing::look_up(std::string_view a_name) const
	{
		const auto name = path_from_utf8(a_name);
		if (!_folder || !name) {
			return std::nullopt;
		}
		auto path = *_folder / *name;
		std::error_code error;
		// Asks the file system directly, so entries beyond the limit can still be found.
		if (!std::filesystem::exists(path, error)) {
			return std::nullopt;
		}
		const auto kind = entry_kind(path);
		return ListedEntry{std::move(path), std::string{a_name}, kind, {}};
	}
} // namespace tcmwd::check
