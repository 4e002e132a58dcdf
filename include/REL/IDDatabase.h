#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "REL/AddressLibrary.h"
#include "REL/LibraryLoader.h"
#include "REL/ResettableInit.h"
#include "REL/SharedMapping.h"
#include "REL/Version.h"

namespace REL
{
	// The address library: ids to offsets from the executable's load address, decoded once into a
	// named shared section that every module of the process using the same name shares.
	class IDDatabase
	{
	public:
		using entry_t = AddressEntry;
		using header_t = AddressLibraryHeader;
		using istream_t = AddressLibraryStream;

		// Loads the library of the running game on first use.
		[[nodiscard]] static IDDatabase& instance();

		// Ends the process through the fatal report when the id is not in the table.
		[[nodiscard]] std::uint64_t id2offset(std::uint64_t a_id) const;

		// The table as loaded, sorted by id.
		[[nodiscard]] std::span<const entry_t> table() const noexcept { return {_table, _count}; }

		// Closes the shared mapping, forgets the table and clears the loaded flag.
		static void reset() noexcept;

		// The binary library of the Special and Anniversary Editions. Like load_csv, false when the
		// load failed and a_failOnMismatch let the process go on; a failed load leaves no table.
		bool load_file(std::wstring_view a_filename, const Version& a_version, std::uint8_t a_format,
		               bool a_failOnMismatch);

		// The text table of VR.
		bool load_csv(std::wstring_view a_filename, const Version& a_version, bool a_failOnError);

	private:
		IDDatabase() noexcept = default;

		static IDDatabase& storage() noexcept;

		void load_for_runtime();
		bool load(const LibraryRequest& a_request, bool a_fail);
		void use_mapping(std::uint64_t a_count) noexcept;
		void forget() noexcept;

		SharedMapping _mapping;
		entry_t* _table{nullptr};
		std::size_t _count{0};
	};

} // namespace REL
