#pragma once

// The VR address table: a comma-separated text file whose second row holds the entry count and a
// label, and whose following rows hold one id (decimal) and offset (hexadecimal) each. Works on
// the file's text already in memory; reporting failures is the loader's business.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "REL/AddressLibrary.h"

namespace REL
{
	// Reads the rows of comma-separated text one at a time. A UTF-8 byte-order mark at the start is
	// skipped; a line feed ends a row, also inside double quotes; carriage returns outside double
	// quotes are dropped; a field's double quotes are removed and a doubled one inside them stands
	// for one; nothing is trimmed; an empty line is a row with one empty field; a line feed at the
	// very end starts no further row.
	class CsvCursor
	{
	public:
		explicit CsvCursor(std::string_view a_text) noexcept;

		[[nodiscard]] bool at_end() const noexcept { return _position >= _text.size(); }
		[[nodiscard]] std::size_t position() const noexcept { return _position; }
		void seek(std::size_t a_position) noexcept { _position = a_position; }

		// Reads the next row: its first fields go into a_fields (each cleared first, so their
		// storage is reused), the others are passed over. Returns how many fields the row has.
		std::size_t read_row(std::span<std::string> a_fields);

		// Passes over the next row without looking at its fields.
		void skip_row() noexcept;

		// The number of rows from the current position to the end.
		[[nodiscard]] std::uint64_t count_rows() const noexcept;

	private:
		std::string_view _text;
		std::size_t _position{0};
	};

	// An unsigned decimal number of up to 64 bits, read like strtoull: leading white space and a
	// sign are accepted, reading stops at the first character that is not a digit. Absent when
	// there is no digit or the number does not fit.
	[[nodiscard]] std::optional<std::uint64_t> parse_decimal_u64(std::string_view a_text) noexcept;

	// The same for a hexadecimal number of up to 32 bits, with an optional 0x or 0X prefix.
	[[nodiscard]] std::optional<std::uint32_t> parse_hex_u32(std::string_view a_text) noexcept;

	enum class VRTableStatus : std::uint8_t
	{
		ok,
		missing_count_row, // the text ends before row 2
		short_count_row,   // row 2 holds a single field
		bad_count,         // row 2's first field is not an unsigned decimal number of up to 64 bits
		too_many_rows,     // more entry rows than the count announces
		too_few_rows,      // fewer entry rows than the count announces
		short_entry_row,   // an entry row holds a single field
		bad_id,            // an id that is not an unsigned decimal number of up to 64 bits
		bad_offset,        // an offset that is not a hexadecimal number of up to 32 bits
	};

	struct VRTableFault
	{
		VRTableStatus status{VRTableStatus::ok};
		std::uint64_t row{0}; // the row of the file, counted from 1 (the header row)
		std::string field;    // the field that could not be read, as read

		[[nodiscard]] explicit operator bool() const noexcept { return status != VRTableStatus::ok; }
	};

	// What precedes the entries.
	struct VRTableHeader
	{
		std::uint64_t count{0};      // entries the count row announces
		std::string label;           // the count row's second field, as read
		std::uint64_t entry_rows{0}; // rows after the count row
		std::size_t entries_at{0};   // where the first entry row begins in the text
	};

	struct VRTableHeaderResult
	{
		VRTableFault fault;
		VRTableHeader header;
	};

	// Reads the count row and counts the rows after it.
	[[nodiscard]] VRTableHeaderResult read_vr_table_header(std::string_view a_text);

	// Whether the rows after the count row are exactly as many as the count announces.
	[[nodiscard]] VRTableStatus check_vr_table_rows(const VRTableHeader& a_header) noexcept;

	struct VRTableEntriesResult
	{
		VRTableFault fault;
		bool ascending{true}; // the ids came in non-decreasing order
	};

	// Reads one entry row per slot of the table, in the file's order; slots after a failing row stay
	// as they were.
	[[nodiscard]] VRTableEntriesResult read_vr_table_entries(std::string_view a_text, const VRTableHeader& a_header,
	                                                         std::span<AddressEntry> a_table);
} // namespace REL
