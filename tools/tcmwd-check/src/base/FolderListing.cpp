#include "base/FolderListing.h"

#include <algorithm>
#include <system_error>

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
		for (std::filesystem::directory_iterator it{*_folder, error}, end; !error && it != end; it.increment(error)) {
			if (_entries.size() == a_limit) {
				_cutShort = true;
				break;
			}
			std::error_code kind;
			_entries.push_back({it->path(), utf8(it->path().filename()), it->is_directory(kind)});
		}
		std::sort(_entries.begin(), _entries.end(),
		          [](const ListedEntry& a_lhs, const ListedEntry& a_rhs) { return a_lhs.name < a_rhs.name; });
	}

	std::optional<std::filesystem::path> FolderListing::find(std::string_view a_name) const
	{
		if (!_folder) {
			return std::nullopt;
		}
		// The name as the folder holds it, exact letter case first.
		for (const auto& entry : _entries) {
			if (entry.name == a_name) {
				return entry.path;
			}
		}
		for (const auto& entry : _entries) {
			if (same_ignoring_case(entry.name, a_name)) {
				return entry.path;
			}
		}
		if (!_cutShort) {
			return std::nullopt;
		}
		const auto name = path_from_utf8(a_name);
		if (!name) {
			return std::nullopt;
		}
		std::error_code error;
		auto exact = *_folder / *name;
		return std::filesystem::exists(exact, error) ? std::optional{std::move(exact)} : std::nullopt;
	}
} // namespace tcmwd::check
