// The VR address table reader, fed whole files: the row reader, the count row, the row check and
// the entries, as the loader runs them. A table that reads without a fault must be sorted and
// answer every id it holds; the row reader must account for every row it counted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/VRAddressTable.h"

using tcmwd::fuzz::check;

namespace
{

	void read_rows(std::string_view a_text)
	{
		REL::CsvCursor counter{a_text};
		const auto rows = counter.count_rows();

		REL::CsvCursor cursor{a_text};
		std::array<std::string, 2> fields;
		std::uint64_t read = 0;
		while (!cursor.at_end()) {
			const auto before = cursor.position();
			check(cursor.read_row(fields) >= 1);
			check(cursor.position() > before);
			++read;
			// The numbers are read from what the row reader hands out, whatever it is.
			static_cast<void>(REL::parse_decimal_u64(fields[0]));
			static_cast<void>(REL::parse_hex_u32(fields[1]));
		}
		check(read == rows);
	}

	void read_table(std::string_view a_text)
	{
		const auto read = REL::read_vr_table_header(a_text);
		if (read.fault) {
			static_cast<void>(REL::messages::vr_damaged("fuzz.csv", read.fault));
			return;
		}
		const auto& header = read.header;
		switch (REL::check_vr_table_rows(header)) {
		case REL::VRTableStatus::too_many_rows:
			static_cast<void>(REL::messages::vr_too_many_rows(header.label, header.count));
			return;
		case REL::VRTableStatus::too_few_rows:
			static_cast<void>(REL::messages::vr_too_few_rows(header.label, header.entry_rows, header.count));
			return;
		case REL::VRTableStatus::ok:
		case REL::VRTableStatus::missing_count_row:
		case REL::VRTableStatus::short_count_row:
		case REL::VRTableStatus::bad_count:
		case REL::VRTableStatus::short_entry_row:
		case REL::VRTableStatus::bad_id:
		case REL::VRTableStatus::bad_offset:
			break;
		}
		// The rows were counted in the text, so the table is never larger than the text.
		check(header.count <= a_text.size());

		std::vector<REL::AddressEntry> table(static_cast<std::size_t>(header.count));
		const auto entries = REL::read_vr_table_entries(a_text, header, table);
		if (entries.fault) {
			static_cast<void>(REL::messages::vr_damaged("fuzz.csv", entries.fault));
			return;
		}
		REL::sort_address_table(table, entries.ascending);
		for (std::size_t i = 1; i < table.size(); ++i) {
			check(table[i - 1].id <= table[i].id);
		}
		for (const auto& entry : table) {
			check(entry.offset <= UINT32_MAX);
			check(REL::find_offset(table, entry.id).has_value());
		}
	}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	const std::string_view text{reinterpret_cast<const char*>(a_data), a_size};
	read_rows(text);
	read_table(text);
	return 0;
}
