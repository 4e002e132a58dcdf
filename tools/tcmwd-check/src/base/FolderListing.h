#pragma once

// The entries of one folder, read once and at most entries_looked_at of them: a modded game's Data
// folder can hold thousands of entries, and the checker looks into it by name, never through it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	// A folder the game reads holds a few dozen entries where it matters; more are not looked at.
	inline constexpr std::size_t entries_looked_at = 4096;

	struct ListedEntry
	{
		std::filesystem::path path;
		std::string name; // its name as UTF-8 text
		bool folder{false};
	};

	class FolderListing
	{
	public:
		// An empty listing when a_folder is absent or cannot be read.
		explicit FolderListing(const std::optional<std::filesystem::path>& a_folder,
		                       std::size_t a_limit = entries_looked_at);

		// Sorted by name, so that what is found first does not depend on the file system's order.
		[[nodiscard]] const std::vector<ListedEntry>& entries() const noexcept { return _entries; }
		// Whether the folder held more entries than were read.
		[[nodiscard]] bool cut_short() const noexcept { return _cutShort; }

		// The entry of that name, whatever its letter case (the exact case preferred); past the limit
		// only the exact name is found.
		[[nodiscard]] std::optional<std::filesystem::path> find(std::string_view a_name) const;

	private:
		std::optional<std::filesystem::path> _folder;
		std::vector<ListedEntry> _entries;
		bool _cutShort{false};
	};
} // namespace tcmwd::check
