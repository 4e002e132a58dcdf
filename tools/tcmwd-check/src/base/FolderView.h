#pragma once

// What the checker sees of one folder: its entries, each with its kind, and whether the folder was
// there, could be read and was read whole. The real folder is one view (FolderListing); a mod
// manager lays several folders over one another, and then each entry says which it comes from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tcmwd::check
{
	enum class EntryKind : std::uint8_t
	{
		file,
		folder,
		link_to_file,
		link_to_folder,
		dangling_link,
		other, // a FIFO, a device, a socket, or a link to one
	};

	enum class FolderState : std::uint8_t
	{
		listed,       // every entry read
		absent,       // nothing of that name
		not_a_folder, // the name is a file's
		unreadable,   // its entries could not be read (or not all of them): error() says why
		cut_short,    // it held more entries than are looked at
	};

	struct ListedEntry
	{
		std::filesystem::path path;
		std::string name; // its name as UTF-8 text
		EntryKind kind{EntryKind::file};
		std::string source; // the folder (a mod manager's mod) it comes from; empty for a real folder's own

		// What the game opens through it: a link counts as what it leads to.
		[[nodiscard]] bool is_folder() const noexcept
		{
			return kind == EntryKind::folder || kind == EntryKind::link_to_folder;
		}
		[[nodiscard]] bool is_file() const noexcept
		{
			return kind == EntryKind::file || kind == EntryKind::link_to_file;
		}
	};

	class FolderView
	{
	public:
		FolderView() = default;
		FolderView(const FolderView&) = delete;
		FolderView& operator=(const FolderView&) = delete;
		virtual ~FolderView() = default;

		// Sorted by name, so that what is found first does not depend on the file system's order.
		[[nodiscard]] virtual const std::vector<ListedEntry>& entries() const noexcept = 0;
		[[nodiscard]] virtual FolderState state() const noexcept = 0;
		// The system's error of an unreadable folder; empty otherwise.
		[[nodiscard]] virtual const std::error_code& error() const noexcept = 0;

		// Whether the folder held more entries than were read.
		[[nodiscard]] bool cut_short() const noexcept { return state() == FolderState::cut_short; }

		// The entry of that name, whatever its letter case (the exact case preferred, then the first in
		// the entries' order; on Windows its path spelled as asked, as the system answers). Where the
		// entries are not all there (cut short, unreadable) the exact name is looked up by itself.
		[[nodiscard]] std::optional<ListedEntry> find(std::string_view a_name) const;

	protected:
		// The entry of exactly that name, asked of the system rather than of the entries.
		[[nodiscard]] virtual std::optional<ListedEntry> look_up(std::string_view a_name) const = 0;
	};

	// The kind of what the path names, a link told from what it leads to.
	[[nodiscard]] EntryKind entry_kind(const std::filesystem::path& a_path);
} // namespace tcmwd::check
