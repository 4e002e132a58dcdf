/*
 * Decodes the address library files of three runtimes from beginning to end and compares them with
 * recorded counts and offsets. For the two binary files decode_whole_file checks the header and
 * the stream and returns the table, which is then checked for its order and for a few known ids.
 * The VR file is text, has its own reader and is sorted before the same checks. Each test ends by
 * searching its table for the ids in plugin_ids.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PluginIds.h"
#include "REL/AddressLibrary.h"
#include "REL/AddressLibraryNames.h"
#include "REL/VRAddressTable.h"
#include "TestData.h"

using REL::AddressLibraryStatus;
using REL::Version;
using tcmwd::test::plugin_ids;

namespace
{
	struct Expected
	{
		REL::Runtime runtime;
		Version version;
		std::size_t entries;
		// Entries whose type byte has the scale flag set. A decoder that lost the flag would be
		// caught by this count even before an offset is looked up.
		std::size_t scaled;
		std::vector<std::pair<std::uint64_t, std::uint64_t>> lookups;
	};

	std::vector<REL::AddressEntry> decode_whole_file(const std::filesystem::path& a_path, const Expected& a_expected)
	{
		const auto bytes = tcmwd::test::read_file(a_path);
		REL::AddressLibraryStream stream{bytes};
		const auto header = REL::read_address_library_header(stream, REL::address_library_format(a_expected.runtime));
		// The checks here are EXPECT and not ASSERT because a fatal assertion can only be used in
		// a function that returns void, and this one returns the table.
		EXPECT_EQ(header.status, AddressLibraryStatus::ok);
		EXPECT_EQ(header.header.version, a_expected.version);
		EXPECT_EQ(header.header.pointer_size, 8);
		EXPECT_EQ(static_cast<std::size_t>(header.header.address_count), a_expected.entries);
		EXPECT_FALSE(REL::stream_too_short(stream.remaining(), header.header.address_count));

		// Sized by the expected count rather than by the header's. A failed EXPECT above does not
		// end the function, so a wrong count in the file must not decide how much is allocated.
		std::vector<REL::AddressEntry> table(a_expected.entries);
		const auto unpacked = REL::unpack_address_library(stream, header.header.pointer_size, table);
		EXPECT_EQ(unpacked.status, AddressLibraryStatus::ok);
		EXPECT_EQ(stream.remaining(), 0u) << "every byte of the file is an entry's";
		EXPECT_EQ(unpacked.scaled, a_expected.scaled);
		EXPECT_TRUE(unpacked.ascending) << "the real files come out of the stream in order";
		return table;
	}

	void expect_strictly_ascending(const std::vector<REL::AddressEntry>& a_table)
	{
		// adjacent_find looks for the first pair of neighbours whose ids are equal or fall.
		// Reaching end() therefore proves both the order and that no id occurs twice.
		const auto out_of_order =
		    std::adjacent_find(a_table.begin(), a_table.end(),
		                       [](const REL::AddressEntry& a, const REL::AddressEntry& b) { return a.id >= b.id; });
		EXPECT_EQ(out_of_order, a_table.end()) << "ids ascend without duplicates";
	}

	void expect_lookups(const std::vector<REL::AddressEntry>& a_table, const Expected& a_expected)
	{
		for (const auto& [id, offset] : a_expected.lookups) {
			EXPECT_EQ(REL::find_offset(a_table, id), offset) << "id " << id;
		}
	}
} // namespace

TEST(RealAddressLibrary, SpecialEdition)
{
	TCMWD_REQUIRE_ADDRLIB(path, "version-1-5-97-0.bin");
	const Expected expected{REL::Runtime::SE,
	                        {1, 5, 97, 0},
	                        778'674,
	                        423'815,
	                        {{11483, 0x10F5C0}, {256647, 0x162F2A0}, {267810, 0x16A9E60}}};
	const auto table = decode_whole_file(path, expected);
	expect_strictly_ascending(table);
	expect_lookups(table, expected);
	for (const auto& id : plugin_ids) {
		EXPECT_TRUE(REL::find_offset(table, id.se)) << id.what << " " << id.se;
	}
}

TEST(RealAddressLibrary, AnniversaryEdition)
{
	TCMWD_REQUIRE_ADDRLIB(path, "versionlib-1-6-1170-0.bin");
	const Expected expected{REL::Runtime::AE,
	                        {1, 6, 1170, 0},
	                        428'461,
	                        332'452,
	                        {{11483, 0x14FCD0}, {205236, 0x1872B48}, {214855, 0x18EF1F8}}};
	const auto table = decode_whole_file(path, expected);
	expect_strictly_ascending(table);
	expect_lookups(table, expected);
	for (const auto& id : plugin_ids) {
		// The exception is checked in both directions: should the id turn up in the table after
		// all, this branch fails and the special case has to be reconsidered.
		if (id.ae == tcmwd::test::ae_1170_missing_id) {
			EXPECT_FALSE(REL::find_offset(table, id.ae)) << id.what << " is known to be missing from this version";
		} else {
			EXPECT_TRUE(REL::find_offset(table, id.ae)) << id.what << " " << id.ae;
		}
	}
}

TEST(RealAddressLibrary, VRTable)
{
	TCMWD_REQUIRE_ADDRLIB(path, "version-1-4-15-0.csv");
	const auto text = tcmwd::test::read_text(path);
	const auto read = REL::read_vr_table_header(text);
	// Fatal, because the count in this header sizes the table below.
	ASSERT_FALSE(read.fault);
	EXPECT_EQ(read.header.count, 12'359u);
	EXPECT_EQ(read.header.label, "1.1.5");
	ASSERT_EQ(REL::check_vr_table_rows(read.header), REL::VRTableStatus::ok);

	std::vector<REL::AddressEntry> table(static_cast<std::size_t>(read.header.count));
	const auto entries = REL::read_vr_table_entries(text, read.header, table);
	ASSERT_FALSE(entries.fault) << "row " << entries.fault.row;
	// Does the ordering itself when the rows did not come in id order, so this must run before the
	// order check and the lookups. What the check then adds is that no id occurs in two rows.
	REL::sort_address_table(table, entries.ascending);
	expect_strictly_ascending(table);

	EXPECT_EQ(REL::find_offset(table, 56606), 0xA01280u);
	EXPECT_EQ(REL::find_offset(table, 510713), 0x1EB59C8u);
	EXPECT_EQ(REL::find_offset(table, 5374512336), 0x590320u) << "an id that looks like an absolute address";
	// Ids above 0xFFFFFFFF do occur, such as 5374512336 just looked up, so narrowing an id to 32
	// bits anywhere on the way would lose these six.
	EXPECT_EQ(std::count_if(table.begin(), table.end(), [](auto& e) { return e.id > 0xFFFF'FFFFull; }), 6);
	for (const auto& id : plugin_ids) {
		if (id.vr != 0) {
			EXPECT_TRUE(REL::find_offset(table, id.vr)) << id.what << " " << id.vr;
		}
	}
}
