#pragma once

// Reading and judging an address library file, the binary file of the Special and Anniversary
// Editions or the text table of VR, into a table that the caller provides. What the plugin reports
// about a file and what the compatibility checker says about it both come from here.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "REL/AddressLibrary.h"
#include "REL/Version.h"

namespace REL
{
	enum class LibraryFault : std::uint8_t
	{
		ok,
		missing,          // no file of that name
		unreadable,       // the file exists but cannot be opened or read
		wrong_format,     // a binary file of the other edition's format
		version_mismatch, // a binary file made for another game version
		truncated,        // the file ends before its header or entries do
		damaged,          // content the decoders cannot read
		no_table,         // the caller could not provide a table of the file's size
	};

	// Where the decoded table goes. It is asked only once the entry count is known and the file has
	// passed every check that needs no table.
	class AddressTableStore
	{
	public:
		virtual ~AddressTableStore() = default;

		// A table of a_count entries that another loader has filled already; empty when there is none.
		[[nodiscard]] virtual std::span<AddressEntry> existing(std::size_t a_count) = 0;

		// A fresh table of a_count entries to fill; empty when it cannot be made.
		[[nodiscard]] virtual std::span<AddressEntry> create(std::size_t a_count) = 0;
	};

	struct LibraryRequest
	{
		std::filesystem::path path;
		std::string_view name;              // the file as the reports name it
		std::optional<std::uint8_t> format; // the format number of a binary file; none for the VR text table
		Version version;                    // what a binary file's header must give
	};

	struct LibraryFindings
	{
		LibraryFault fault{LibraryFault::ok};
		bool fatal{false};                   // the plugin ends the game on it whatever its fail flag says
		std::string message;                 // the plugin's report; empty when the file loads
		std::size_t count{0};                // entries in the table, when the file loads
		std::int32_t format{0};              // of a binary file, as read
		std::optional<Version> file_version; // of a binary file, as its header gives it
		std::string label;                   // of a text table, its count row's label

		[[nodiscard]] bool loaded() const noexcept { return fault == LibraryFault::ok; }
	};

	// A table found in the store is used as it is: not decoded, sorted or checked. A fresh one is
	// filled and sorted by id; after a fault its content is not to be used.
	[[nodiscard]] LibraryFindings load_address_library(const LibraryRequest& a_request, AddressTableStore& a_store);
} // namespace REL
