#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "REL/VRAddressTable.h"

// Ids of every length, read eight digits at a time where the text allows it and one at a time
// near its end: the value must be the same whatever the length, the position in the text and the
// character after the digits.

using REL::VRTableStatus;

namespace
{
	struct Read
	{
		REL::VRTableFault fault;
		std::vector<REL::AddressEntry> table;
	};

	Read read(const std::string& a_text)
	{
		Read result;
		const auto header = REL::read_vr_table_header(a_text);
		result.fault = header.fault;
		if (result.fault || REL::check_vr_table_rows(header.header) != VRTableStatus::ok) {
			return result;
		}
		result.table.assign(static_cast<std::size_t>(header.header.count), REL::AddressEntry{0xDEAD, 0xBEEF});
		result.fault = REL::read_vr_table_entries(a_text, header.header, result.table).fault;
		return result;
	}

	// 1, 12, 123, ... up to a_length digits, cycling through the digits.
	std::string digits(std::size_t a_length)
	{
		std::string text;
		for (std::size_t i = 0; i < a_length; ++i) {
			text.push_back(static_cast<char>('0' + (i + 1) % 10));
		}
		return text;
	}
} // namespace

TEST(VRTableIds, EveryLengthUpToTheLargestReadsAsItsValue)
{
	for (std::size_t length = 1; length <= 19; ++length) {
		const auto id = digits(length);
		const auto expected = std::stoull(id);
		// Last in the text with and without a line feed, and followed by further rows.
		for (const std::string tail : {"", "\n", "\n1,2\n"}) {
			const std::string count = tail.size() > 1 ? "2" : "1";
			const std::string text = "id,offset\n" + count + ",label\n" + id + ",A01280" + tail;
			SCOPED_TRACE(text);
			const auto got = read(text);
			ASSERT_FALSE(got.fault) << got.fault.field;
			EXPECT_EQ(got.table.front().id, expected);
			EXPECT_EQ(got.table.front().offset, 0xA01280u);
		}
	}
}

TEST(VRTableIds, LeadingZerosAndOtherCharactersAfterTheDigits)
{
	struct Case
	{
		const char* row;
		std::uint64_t id;
	};
	const Case cases[] = {
	    {"0000000000000000000000056606,A01280", 56606}, // longer than the largest number, nearly all zeros
	    {"00056606,A01280", 56606},
	    {"12345678,A01280", 12345678}, // exactly one word of digits
	    {"1234567812345678,A01280", 1234567812345678},
	    {"18446744073709551615,A01280", 18446744073709551615u}, // the largest
	    {"56606 ,A01280", 56606},                               // a blank ends the number
	    {"56606x,A01280", 56606},                               // so does a letter
	};
	for (const auto& c : cases) {
		const auto got = read(std::string{"id,offset\n1,label\n"} + c.row + "\n");
		ASSERT_FALSE(got.fault) << c.row << ": " << got.fault.field;
		EXPECT_EQ(got.table.front().id, c.id) << c.row;
	}
}

TEST(VRTableIds, AnIdBeyondSixtyFourBitsIsBad)
{
	const auto got = read("id,offset\n1,label\n18446744073709551616,A01280\n");
	EXPECT_EQ(got.fault.status, VRTableStatus::bad_id);
	EXPECT_EQ(got.fault.row, 3u);
}
