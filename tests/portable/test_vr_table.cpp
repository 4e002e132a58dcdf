/*
 * Checks the reader of the VR address table, a CSV text with a heading row, a row with the entry
 * count and a label, and then one id and offset per row. The tests climb through its layers:
 * CsvCursor splits rows and fields, the number parsers read single fields, and the table functions
 * combine both into a header, a row check and sorted entries. load runs these steps in order and
 * stops at the first that fails, so later tests see either a fault, a wrong row count or a
 * finished table. The messages shown for a failure are compared word for word.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AddressLibraryWriter.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/VRAddressTable.h"

using REL::VRTableStatus;
using tcmwd::test::entry_t;

namespace
{
	// Fills the table before reading, so that an entry the reader never wrote can be told from one
	// it set to zero.
	constexpr entry_t untouched{0xDEAD, 0xBEEF};
	// Room for fewer fields than some rows have, so the tests can tell a field that is counted
	// from one that is kept.
	constexpr std::size_t kept_fields = 4;

	using Rows = std::vector<std::vector<std::string>>;

	// Every row of a text as the reader splits it (the first few fields of each), and its field counts.
	std::pair<Rows, std::vector<std::size_t>> rows_of(std::string_view a_text)
	{
		REL::CsvCursor cursor{a_text};
		Rows rows;
		std::vector<std::size_t> counts;
		std::array<std::string, kept_fields> fields;
		// Asking before each read is what makes empty text yield no rows, while a lone line feed
		// yields one.
		while (!cursor.at_end()) {
			const auto count = cursor.read_row(fields);
			// The count includes fields that found no room, so it is limited here to keep the copy
			// inside the array: a row of six fields copies four.
			rows.emplace_back(fields.begin(),
			                  fields.begin() + static_cast<std::ptrdiff_t>(std::min(count, kept_fields)));
			counts.push_back(count);
		}
		return {rows, counts};
	}

	// Outcome of load. The table is complete and sorted only if fault is unset and rows is ok;
	// after a fault in an entry it is unsorted and may still hold untouched entries.
	struct Loaded
	{
		REL::VRTableFault fault;
		VRTableStatus rows{VRTableStatus::ok};
		REL::VRTableHeader header;
		std::vector<entry_t> table;
	};

	// Reads a table the way the loader does: count row, row check, entries, sort.
	Loaded load(std::string_view a_text)
	{
		Loaded result;
		auto read = REL::read_vr_table_header(a_text);
		result.fault = read.fault;
		result.header = read.header;
		if (result.fault) {
			return result;
		}
		// Has to come before the table is sized, because the count is taken from the text as it
		// stands: a count of "-1" reads as 18446744073709551615, and assigning that many entries
		// could not succeed.
		result.rows = REL::check_vr_table_rows(result.header);
		if (result.rows != VRTableStatus::ok) {
			return result;
		}
		result.table.assign(static_cast<std::size_t>(result.header.count), untouched);
		const auto entries = REL::read_vr_table_entries(a_text, result.header, result.table);
		result.fault = entries.fault;
		// A faulty table is left in file order, so a test can see how far the reading got.
		if (!result.fault) {
			REL::sort_address_table(result.table, entries.ascending);
		}
		return result;
	}
} // namespace

TEST(CsvCursor, SplitsRowsAndFieldsByTheTableRules)
{
	struct Case
	{
		const char* why;
		std::string text;
		Rows rows;
	};
	// A line feed ends a row even inside quotes, which ties the number of rows to the number of
	// line feeds. Carriage returns vanish outside quotes but stay inside them. The literals are
	// split after the byte-order mark because a hexadecimal escape would otherwise take the
	// following "a" as another digit.
	const Case cases[] = {
	    {"plain rows", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
	    {"a final line feed adds no row", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
	    {"byte-order mark skipped",
	     "\xEF\xBB\xBF"
	     "a,b\n",
	     {{"a", "b"}}},
	    {"byte-order mark only at the start",
	     "x\n\xEF\xBB\xBF"
	     "a",
	     {{"x"},
	      {"\xEF\xBB\xBF"
	       "a"}}},
	    {"carriage returns dropped", "a\r\nb\r\n", {{"a"}, {"b"}}},
	    {"carriage return inside a field dropped", "a\rb,c\n", {{"ab", "c"}}},
	    {"carriage return kept inside quotes", "\"a\rb\",c", {{"a\rb", "c"}}},
	    {"comma inside quotes", "\"x,y\",z", {{"x,y", "z"}}},
	    {"doubled quote inside quotes", "\"say \"\"hi\"\"\",2", {{"say \"hi\"", "2"}}},
	    {"empty quoted field", "\"\",\"\"\"\"", {{"", "\""}}},
	    {"nothing trimmed", " a , b \t", {{" a ", " b \t"}}},
	    {"empty line is a row", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
	    {"a lone line feed is one empty row", "\n", {{""}}},
	    {"empty text has no rows", "", {}},
	    {"no comments", "#x,y\n", {{"#x", "y"}}},
	    {"a line feed ends the row inside quotes too", "a,\"b\nc\"\n", {{"a", "b"}, {"c"}}},
	    {"empty fields", ",\n", {{"", ""}}},
	};
	for (const auto& c : cases) {
		const auto [rows, counts] = rows_of(c.text);
		EXPECT_EQ(rows, c.rows) << c.why;
		// A fresh cursor counts from the start of the text. Its result must equal the number of
		// rows actually split, since the table's row check trusts it before an entry is read.
		EXPECT_EQ(REL::CsvCursor{c.text}.count_rows(), c.rows.size()) << c.why;
	}
}

TEST(CsvCursor, CountsTheRowsOfLongTexts)
{
	// Lengths around the word size and around the point where the counting lanes are summed.
	for (const std::size_t length : {7u, 8u, 9u, 2039u, 2040u, 2041u, 2048u, 6149u}) {
		// The last distance exceeds every length, so it covers texts without a line feed.
		for (const std::size_t every : {1u, 2u, 7u, 8u, 13u, 100000u}) {
			std::string text(length, 'x');
			// The first line feed is at index every - 1, so with 8 bytes and a distance of 8 it is
			// the last byte.
			for (std::size_t i = every - 1; i < length; i += every) {
				text[i] = '\n';
			}
			const auto line_feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
			// Text after the last line feed is one more row: 8 bytes with a final line feed make
			// one row, 9 bytes with the line feed at index 7 make two.
			const auto expected = line_feeds + (text.back() != '\n' ? 1 : 0);
			EXPECT_EQ(REL::CsvCursor{text}.count_rows(), expected) << length << " bytes, a line feed every " << every;
		}
	}
}

TEST(CsvCursor, CountsFieldsItDoesNotKeep)
{
	const auto [rows, counts] = rows_of("1,2,3,4,5,6\n1\n");
	// Fields past the fourth add to the count but are not stored.
	EXPECT_EQ(counts, (std::vector<std::size_t>{6, 1}));
	EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(VRTableNumbers, DecimalReadsLikeStrtoull)
{
	struct Case
	{
		std::string_view text;
		std::optional<std::uint64_t> value;
	};
	// Reading stops at the first character that is no digit, so "0x10" is 0. Leading zeros do not
	// bring a number closer to overflow, and a minus sign wraps the value. Unlike with strtoull, a
	// text without digits or a number past 64 bits gives no value instead of 0 or the maximum.
	// Quotes are refused because CsvCursor has already removed the ones that belong to the CSV.
	const Case cases[] = {
	    {"56606", 56606},
	    {"00056606", 56606},
	    {" \t12", 12},
	    {"+12", 12},
	    {"-1", 0xFFFF'FFFF'FFFF'FFFF},
	    {"12abc", 12},
	    {"12 3", 12},
	    {"0x10", 0},
	    {"18446744073709551615", 0xFFFF'FFFF'FFFF'FFFF},
	    {"000000000000000000000018446744073709551615", 0xFFFF'FFFF'FFFF'FFFF},
	    {"18446744073709551616", std::nullopt},
	    {"99999999999999999999", std::nullopt},
	    {"", std::nullopt},
	    {"abc", std::nullopt},
	    {"+", std::nullopt},
	    {"- 1", std::nullopt},
	    {"\"1\"", std::nullopt},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(REL::parse_decimal_u64(c.text), c.value) << '"' << c.text << '"';
	}
}

TEST(VRTableNumbers, HexadecimalReadsLikeStrtoulWith32Bits)
{
	struct Case
	{
		std::string_view text;
		std::optional<std::uint32_t> value;
	};
	// The prefix is optional, and a leading zero does not mean octal. "0x" without digits after it
	// still reads as its own 0, and "0x0x1" stops at the second x. The limit is on the value, not
	// the length: eighteen digits pass if the leading ones are zeros, while 100000000 needs 33
	// bits.
	const Case cases[] = {
	    {"B18A50", 0xB18A50},
	    {"0x00B18A50", 0xB18A50},
	    {"0XB18A50", 0xB18A50},
	    {"b18a50", 0xB18A50},
	    {"0590320", 0x590320},
	    {"FFFFFFFF", 0xFFFF'FFFF},
	    {"0000000000FFFFFFFF", 0xFFFF'FFFF},
	    {"100000000", std::nullopt},
	    {"0x100000000", std::nullopt},
	    {" 1Fg", 0x1F},
	    {"-1", 0xFFFF'FFFF},
	    {"0x", 0},
	    {"0xg", 0},
	    {"0x0x1", 0},
	    {"x1", std::nullopt},
	    {"", std::nullopt},
	    {"g", std::nullopt},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(REL::parse_hex_u32(c.text), c.value) << '"' << c.text << '"';
	}
}

TEST(VRTable, ReadsTheCountRowAndTheEntries)
{
	// The same table without and with a final line feed: that line feed must not count as a third
	// entry row.
	for (const std::string_view text :
	     {"id,offset\n2,1.1.5\n56606,A01280\n510713,1EB59C8", "id,offset\n2,1.1.5\n56606,A01280\n510713,1EB59C8\n"}) {
		const auto got = load(text);
		ASSERT_FALSE(got.fault) << text;
		EXPECT_EQ(got.header.count, 2u);
		EXPECT_EQ(got.header.label, "1.1.5");
		EXPECT_EQ(got.table, (std::vector<entry_t>{{56606, 0xA01280}, {510713, 0x1EB59C8}}));
	}
}

TEST(VRTable, NumbersInEveryAllowedSpelling)
{
	// Each row spells its entry differently but must give the next id and the same offset. Fields
	// after the second are ignored, blanks inside quotes are skipped by the number parser, and in
	// row 8 the dropped carriage return leaves "B18A50x", which is read up to the x.
	const auto got = load("id,offset\n8,v\n"
	                      "00056606,0x00B18A50\n"
	                      "56607,B18A50\n"
	                      "56608,\"0XB18A50\"\r\n"
	                      "\" 56609\",b18a50,ignored,\"also, ignored\"\n"
	                      "+56610,  b18a50\n"
	                      "56611,B18A50\rx\n"
	                      "56612,B18A50,\n"
	                      "56613,00000000B18A50");
	ASSERT_FALSE(got.fault) << got.fault.row;
	ASSERT_EQ(got.table.size(), 8u);
	for (std::size_t i = 0; i < got.table.size(); ++i) {
		EXPECT_EQ(got.table[i].id, 56606 + i);
		// Rows are numbered from 1 and entries begin after the heading and the count row, so index
		// 0 is row 3.
		EXPECT_EQ(got.table[i].offset, 0xB18A50u) << "row " << i + 3;
	}
}

TEST(VRTable, RowCountMustMatchTheCount)
{
	struct Case
	{
		const char* why;
		std::string text;
		VRTableStatus status;
		std::string message;
	};
	// The rows are compared before their content is read, so the empty line shows up as a third
	// row for a count of 2, not as a damaged entry. A count of "-1" is no fault either: it wraps
	// to the largest 64-bit number, which the rows then fall short of.
	const Case cases[] = {
	    {"one entry row short", "id,offset\n2,1.1.5\n56606,A01280\n", VRTableStatus::too_few_rows,
	     "VR Address Library 1.1.5 loaded only 1 entries but expected 2. Please redownload."},
	    {"one entry row more", "id,offset\n1,1.1.5\n56606,A01280\n56607,A012A0\n", VRTableStatus::too_many_rows,
	     "VR Address Library 1.1.5 tried to exceed 1 allocated entries."},
	    {"an empty line is a row", "id,offset\n2,1.1.5\n56606,A01280\n\n56607,A012A0\n", VRTableStatus::too_many_rows,
	     "VR Address Library 1.1.5 tried to exceed 2 allocated entries."},
	    {"no entry rows", "id,offset\n3,\"quoted, label\"\n", VRTableStatus::too_few_rows,
	     "VR Address Library quoted, label loaded only 0 entries but expected 3. Please redownload."},
	    {"a negative count wraps", "id,offset\n-1,x\n1,1\n", VRTableStatus::too_few_rows,
	     "VR Address Library x loaded only 1 entries but expected 18446744073709551615. Please redownload."},
	};
	for (const auto& c : cases) {
		const auto got = load(c.text);
		ASSERT_FALSE(got.fault) << c.why;
		ASSERT_EQ(got.rows, c.status) << c.why;
		// The two messages take different values: the one for too few rows also names how many
		// were found.
		const auto message =
		    c.status == VRTableStatus::too_many_rows
		        ? REL::messages::vr_too_many_rows(got.header.label, got.header.count)
		        : REL::messages::vr_too_few_rows(got.header.label, got.header.entry_rows, got.header.count);
		EXPECT_EQ(message, c.message) << c.why;
	}
}

TEST(VRTable, EmptyTableIsComplete)
{
	// A count of 0 without entry rows is a match, not a missing table.
	const auto got = load("id,offset\n0,empty\n");
	EXPECT_FALSE(got.fault);
	EXPECT_EQ(got.rows, VRTableStatus::ok);
	EXPECT_TRUE(got.table.empty());
}

TEST(VRTable, EntriesInAnyOrderAreSorted)
{
	// One id is above 32 bits, so a reader that cut ids down would fail to find it.
	const std::vector<entry_t> entries{{900, 0x9000}, {5, 0x50}, {5374512336, 0x590320}, {77, 0x770}};
	const auto got = load(tcmwd::test::write_csv_library("1.1.5", entries));
	ASSERT_FALSE(got.fault);
	EXPECT_TRUE(std::is_sorted(got.table.begin(), got.table.end(), [](auto& a, auto& b) { return a.id < b.id; }));
	for (const auto& entry : entries) {
		// Looking up each id shows that its offset moved along with it during the sort.
		EXPECT_EQ(REL::find_offset(got.table, entry.id), entry.offset) << entry.id;
	}
}

TEST(VRTable, ByteOrderMarkChangesNothing)
{
	const std::string text = "id,offset\n2,1.4.15\n10878,01077c0\n10974,010a250\n";
	const auto plain = load(text);
	const auto marked = load("\xEF\xBB\xBF" + text);
	ASSERT_FALSE(plain.fault);
	ASSERT_FALSE(marked.fault);
	EXPECT_EQ(marked.table, plain.table);
	EXPECT_EQ(marked.header.label, plain.header.label);
}

TEST(VRTable, LabelIsShownAsWritten)
{
	// Doubled quotes become single ones and blanks are kept. An empty label is accepted as long as
	// its comma is there; without the comma the count row would have only one field.
	EXPECT_EQ(load("h\n1,\"1.1.5 \"\"beta\"\", 2\"\n1,1\n").header.label, "1.1.5 \"beta\", 2");
	EXPECT_EQ(load("h\n1, 1.1.5 \n1,1\n").header.label, " 1.1.5 ");
	EXPECT_EQ(load("h\n1,\n1,1\n").header.label, "");
}

TEST(VRTable, MalformedContentNamesTheRowAndWhatIsWrong)
{
	constexpr std::string_view file = "Data/SKSE/Plugins/version-1-4-15-0.csv";
	struct Case
	{
		std::string text;
		VRTableStatus status;
		// Counted from 1 with the heading row included. A missing count row is reported as row 2
		// even when the text is empty.
		std::uint64_t row;
		std::string message;
	};
	const std::string damaged = "VR Address Library file Data/SKSE/Plugins/version-1-4-15-0.csv is damaged: ";
	// The cases with a damaged entry have as many entry rows as their count says; otherwise load
	// would stop at the row check and report no fault. An empty quoted field alone on a row is
	// still one field, so that row is short rather than its id bad. A long field is quoted in the
	// message up to 64 characters, followed by dots, as the last case shows with 100 letters.
	const Case cases[] = {
	    {"", VRTableStatus::missing_count_row, 2,
	     damaged + "it ends before row 2, which must hold the entry count and a label. Please redownload."},
	    {"id,offset\n", VRTableStatus::missing_count_row, 2,
	     damaged + "it ends before row 2, which must hold the entry count and a label. Please redownload."},
	    {"id,offset\n12359\n", VRTableStatus::short_count_row, 2,
	     damaged + "row 2 holds only one field, but must hold the entry count and a label. Please redownload."},
	    {"id,offset\nmany,1.1.5\n", VRTableStatus::bad_count, 2,
	     damaged + "the entry count \"many\" in row 2 is not an unsigned decimal number of up to 64 bits. Please "
	               "redownload."},
	    {"id,offset\n18446744073709551616,1.1.5\n", VRTableStatus::bad_count, 2,
	     damaged + "the entry count \"18446744073709551616\" in row 2 is not an unsigned decimal number of up to 64 "
	               "bits. Please redownload."},
	    {"id,offset\n2,1.1.5\n1,10\n2\n", VRTableStatus::short_entry_row, 4,
	     damaged + "row 4 holds only one field, but must hold an id and an offset. Please redownload."},
	    {"id,offset\n2,1.1.5\n1,10\n\"\"\n", VRTableStatus::short_entry_row, 4,
	     damaged + "row 4 holds only one field, but must hold an id and an offset. Please redownload."},
	    {"id,offset\n1,1.1.5\n,10\n", VRTableStatus::bad_id, 3,
	     damaged + "the id \"\" in row 3 is not an unsigned decimal number of up to 64 bits. Please redownload."},
	    {"id,offset\n1,1.1.5\n99999999999999999999,10\n", VRTableStatus::bad_id, 3,
	     damaged + "the id \"99999999999999999999\" in row 3 is not an unsigned decimal number of up to 64 bits. "
	               "Please redownload."},
	    {"id,offset\n1,1.1.5\n1,xyz\n", VRTableStatus::bad_offset, 3,
	     damaged + "the offset \"xyz\" in row 3 is not a hexadecimal number of up to 32 bits. Please redownload."},
	    {"id,offset\n1,1.1.5\n1,100000000\n", VRTableStatus::bad_offset, 3,
	     damaged +
	         "the offset \"100000000\" in row 3 is not a hexadecimal number of up to 32 bits. Please redownload."},
	    {"id,offset\n1,1.1.5\n1," + std::string(100, 'z') + "\n", VRTableStatus::bad_offset, 3,
	     damaged + "the offset \"" + std::string(64, 'z') +
	         "...\" in row 3 is not a hexadecimal number of up to 32 bits. Please redownload."},
	};
	for (const auto& c : cases) {
		const auto got = load(c.text);
		EXPECT_EQ(got.fault.status, c.status) << c.text;
		EXPECT_EQ(got.fault.row, c.row) << c.text;
		EXPECT_EQ(REL::messages::vr_damaged(file, got.fault), c.message) << c.text;
	}
}

TEST(VRTable, RowsAfterABadOneStayUntouched)
{
	auto read = REL::read_vr_table_header("h\n3,l\n1,10\n2,zz\n3,30\n");
	ASSERT_FALSE(read.fault);
	std::vector<entry_t> table(3, untouched);
	const auto got = REL::read_vr_table_entries("h\n3,l\n1,10\n2,zz\n3,30\n", read.header, table);
	EXPECT_EQ(got.fault.status, VRTableStatus::bad_offset);
	// In the second row the id was readable and only the offset was not, yet the entry is
	// untouched as a whole: nothing is stored until both fields are read. The valid third row is
	// not reached.
	EXPECT_EQ(table, (std::vector<entry_t>{{1, 0x10}, untouched, untouched}));
}

TEST(VRTable, EveryCutOfAFileReadsSafely)
{
	const std::string text = "\xEF\xBB\xBF"
	                         "id,offset\r\n3,\"1.1.5\"\r\n56606,A01280\r\n\"510713\",0x1EB59C8,x\r\n7,0\r\n";
	const auto whole = load(text);
	ASSERT_FALSE(whole.fault);
	// Sorted by id, so the last row of the text comes first.
	ASSERT_EQ(whole.table, (std::vector<entry_t>{{7, 0}, {56606, 0xA01280}, {510713, 0x1EB59C8}}));

	// Tries each shorter length from 0 up; the full text was checked above.
	for (std::size_t length = 0; length < text.size(); ++length) {
		// Each cut is copied alone, so that reading past it would read past the allocation.
		const std::string cut = text.substr(0, length);
		const auto got = load(cut);
		if (got.fault) {
			EXPECT_TRUE(got.fault.status == VRTableStatus::missing_count_row ||
			            got.fault.status == VRTableStatus::short_count_row ||
			            got.fault.status == VRTableStatus::bad_count || got.fault.status == VRTableStatus::bad_id ||
			            got.fault.status == VRTableStatus::bad_offset ||
			            got.fault.status == VRTableStatus::short_entry_row)
			    << length;
		} else if (got.rows == VRTableStatus::ok) {
			// Possible for a cut near the end: without the final line feed, or the carriage return
			// before it, the third entry is still complete.
			EXPECT_EQ(got.table.size(), 3u) << length;
		} else {
			// Cutting can remove rows but never add them, so too many rows would be wrong here. A
			// cut after the first entry, for example, leaves 1 row for a count of 3.
			EXPECT_EQ(got.rows, VRTableStatus::too_few_rows) << length;
		}
	}
}
