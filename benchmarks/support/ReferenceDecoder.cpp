/*
 * Turns a binary or a text address table into entries sorted by id. The binary side pulls numbers
 * through ByteReader and rebuilds each id and offset from the previous slot's; the text side
 * splits everything into rows first and then parses them. Input that ends early or breaks a
 * checked rule gives no table at all, never a partial one.
 */
#include "ReferenceDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tcmwd::bench
{
	namespace
	{
		class ByteReader
		{
		public:
			explicit ByteReader(std::span<const std::byte> a_bytes) : _bytes(a_bytes) {}

			// An unsigned little-endian number of a_size bytes; false past the end.
			bool take(std::size_t a_size, std::uint64_t& a_value)
			{
				// The position never passes the size, so the subtraction cannot wrap.
				if (_bytes.size() - _position < a_size) {
					return false;
				}
				a_value = 0;
				for (std::size_t i = 0; i < a_size; ++i) {
					// The first byte is the lowest: 0x34 then 0x12 gives 0x1234.
					a_value |= static_cast<std::uint64_t>(_bytes[_position + i]) << (8 * i);
				}
				_position += a_size;
				return true;
			}

			bool take_i32(std::int32_t& a_value)
			{
				std::uint64_t raw = 0;
				if (!take(4, raw)) {
					return false;
				}
				// Goes through 32 bits so that the top bit becomes the sign: four 0xFF bytes give
				// -1.
				a_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
				return true;
			}

		private:
			std::span<const std::byte> _bytes;
			std::size_t _position{0};
		};

		// Codings 0, 6 and 7 read a whole value of 8, 2 or 4 bytes. Coding 1 is the previous value
		// plus one, with nothing read; 2 and 4 add a distance of 1 or 2 bytes, 3 and 5 subtract
		// one. With 100 before and a byte of 5, coding 2 gives 105 and coding 3 gives 95.
		bool decode_value(ByteReader& a_reader, unsigned a_coding, std::uint64_t a_previous, std::uint64_t& a_value)
		{
			std::uint64_t read = 0;
			switch (a_coding) {
			case 0:
				return a_reader.take(8, a_value);
			case 1:
				a_value = a_previous + 1;
				return true;
			case 2:
				if (!a_reader.take(1, read)) {
					return false;
				}
				a_value = a_previous + read;
				return true;
			case 3:
				if (!a_reader.take(1, read)) {
					return false;
				}
				a_value = a_previous - read;
				return true;
			case 4:
				if (!a_reader.take(2, read)) {
					return false;
				}
				a_value = a_previous + read;
				return true;
			case 5:
				if (!a_reader.take(2, read)) {
					return false;
				}
				a_value = a_previous - read;
				return true;
			case 6:
				return a_reader.take(2, a_value);
			case 7:
				return a_reader.take(4, a_value);
			default:
				return false;
			}
		}

		void sort_by_id(std::vector<REL::AddressEntry>& a_table)
		{
			// Stable, so entries with equal ids stay in file order and the result is fixed for
			// comparing.
			std::stable_sort(
			    a_table.begin(), a_table.end(),
			    [](const REL::AddressEntry& a_lhs, const REL::AddressEntry& a_rhs) { return a_lhs.id < a_rhs.id; });
		}

		// Rows and fields of comma-separated text, read character by character.
		std::vector<std::vector<std::string>> csv_rows(std::string_view a_text)
		{
			// A byte order mark would otherwise become part of the first field.
			if (a_text.starts_with("\xEF\xBB\xBF")) {
				a_text.remove_prefix(3);
			}
			std::vector<std::vector<std::string>> rows;
			// A row starts with one empty field, so row.back() is valid from the first character
			// on.
			std::vector<std::string> row(1);
			bool quoted = false;
			for (std::size_t i = 0; i < a_text.size(); ++i) {
				const char c = a_text[i];
				// A line feed ends the row even inside quotes, and the next row starts unquoted.
				if (c == '\n') {
					rows.push_back(std::move(row));
					row.assign(1, std::string{});
					quoted = false;
				} else if (c == '"') {
					// A doubled quote inside quotes stands for one: "a""b" reads as a"b.
					if (quoted && i + 1 < a_text.size() && a_text[i + 1] == '"') {
						row.back().push_back('"');
						++i;
					} else {
						quoted = !quoted;
					}
				} else if (c == ',' && !quoted) {
					row.emplace_back();
				} else if (c == '\r' && !quoted) {
					// dropped
				} else {
					row.back().push_back(c);
				}
			}
			// Adds a last row that has no line feed; a text that ends in one gets no extra empty
			// row.
			if (!a_text.empty() && a_text.back() != '\n') {
				rows.push_back(std::move(row));
			}
			return rows;
		}

		bool parse_number(const std::string& a_text, int a_base, std::uint64_t a_limit, std::uint64_t& a_value)
		{
			// strtoull reports overflow through errno but does not clear it on success, so an old
			// ERANGE would look like a failure.
			errno = 0;
			char* end = nullptr;
			const unsigned long long value = std::strtoull(a_text.c_str(), &end, a_base);
			if (end == a_text.c_str() || errno == ERANGE || value > a_limit) {
				return false;
			}
			a_value = value;
			return true;
		}
	} // namespace

	std::optional<std::vector<REL::AddressEntry>> reference_decode_binary(std::span<const std::byte> a_file,
	                                                                      int a_expectedFormat)
	{
		ByteReader reader{a_file};
		std::int32_t format = 0;
		std::int32_t parts[4]{};
		std::int32_t name_length = 0;
		if (!reader.take_i32(format) || format != a_expectedFormat) {
			return std::nullopt;
		}
		for (auto& part : parts) {
			if (!reader.take_i32(part)) {
				return std::nullopt;
			}
		}
		if (!reader.take_i32(name_length) || name_length < 0) {
			return std::nullopt;
		}
		// The name is read only to step over it; a length beyond the file fails when the bytes run
		// out.
		std::uint64_t skipped = 0;
		for (std::int32_t i = 0; i < name_length; ++i) {
			if (!reader.take(1, skipped)) {
				return std::nullopt;
			}
		}
		std::int32_t pointer_size = 0;
		std::int32_t address_count = 0;
		if (!reader.take_i32(pointer_size) || !reader.take_i32(address_count) || address_count < 0) {
			return std::nullopt;
		}

		std::vector<REL::AddressEntry> table;
		std::uint64_t previous_id = 0;
		std::uint64_t previous_offset = 0;
		// Nothing is reserved from the count: each slot takes at least its type byte, so an
		// excessive count ends at the end of the file.
		for (std::int32_t slot = 0; slot < address_count; ++slot) {
			std::uint64_t type = 0;
			if (!reader.take(1, type)) {
				return std::nullopt;
			}
			// The low four bits code the id, the next three the offset, and the top bit says that
			// the offset counts in pointer sizes. 0xA1 means id plus one, offset plus one byte,
			// scaled.
			const unsigned id_coding = type & 0x0F;
			const unsigned offset_coding = (type >> 4) & 0x07;
			const bool scaled = (type & 0x80) != 0;
			// Ids have codings 0 to 7 only. The size check also keeps the division below from
			// dividing by zero.
			if (id_coding >= 8 || (scaled && pointer_size <= 0)) {
				return std::nullopt;
			}
			std::uint64_t id = 0;
			if (!decode_value(reader, id_coding, previous_id, id)) {
				return std::nullopt;
			}
			const auto scale = static_cast<std::uint64_t>(static_cast<std::int64_t>(pointer_size));
			if (scaled) {
				// With pointer size 8, a previous offset of 0x1000 becomes 0x200; a distance of 3
				// makes 0x203, and scaling back gives 0x1018.
				previous_offset /= scale;
			}
			std::uint64_t offset = 0;
			if (!decode_value(reader, offset_coding, previous_offset, offset)) {
				return std::nullopt;
			}
			if (scaled) {
				offset *= scale;
			}
			table.push_back({id, offset});
			previous_id = id;
			previous_offset = offset;
		}
		sort_by_id(table);
		return table;
	}

	std::optional<std::vector<REL::AddressEntry>> reference_decode_csv(std::string_view a_text)
	{
		const auto rows = csv_rows(a_text);
		// Row 0 is not read and row 1 starts with the entry count. Having two rows also keeps
		// rows.size() - 2 from wrapping.
		if (rows.size() < 2 || rows[1].size() < 2) {
			return std::nullopt;
		}
		std::uint64_t count = 0;
		// A count of 2 needs exactly four rows; a blank line at the end is a row too and makes the
		// text refused.
		if (!parse_number(rows[1][0], 10, UINT64_MAX, count) || rows.size() - 2 != count) {
			return std::nullopt;
		}
		std::vector<REL::AddressEntry> table;
		for (std::size_t row = 2; row < rows.size(); ++row) {
			if (rows[row].size() < 2) {
				return std::nullopt;
			}
			std::uint64_t id = 0;
			std::uint64_t offset = 0;
			// Ids are decimal, offsets hexadecimal and limited to 32 bits.
			if (!parse_number(rows[row][0], 10, UINT64_MAX, id) ||
			    !parse_number(rows[row][1], 16, UINT32_MAX, offset)) {
				return std::nullopt;
			}
			table.push_back({id, offset});
		}
		sort_by_id(table);
		return table;
	}
} // namespace tcmwd::bench
