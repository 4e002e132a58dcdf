/*
 * Checks the decoder of the binary address library format and the table functions that use its
 * result, with files made in memory by write_binary_library. Most tests go through decode(), which
 * reads the header and, when its status is ok, fills a table with a marker value and unpacks the
 * entry stream into it. A test can thus see what was decoded, how far it got and which slots were
 * left alone. Header tests change single fields through BinaryLibraryOptions, while most stream
 * tests write the entry bytes by hand and wrap them with with_stream(). The table tests take a
 * decoded table on to sort_address_table and then find_offset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "AddressLibraryWriter.h"
#include "REL/AddressLibrary.h"
#include "REL/AddressLibraryNames.h"

using REL::AddressLibraryStatus;
using REL::AddressLibraryStream;
using REL::Version;
using tcmwd::test::ae_format;
using tcmwd::test::BinaryLibraryOptions;
using tcmwd::test::ByteWriter;
using tcmwd::test::entry_t;
using tcmwd::test::se_format;
using tcmwd::test::write_binary_library;

namespace
{
	constexpr Version ae_version{1, 6, 640, 0};
	constexpr Version se_version{1, 5, 97, 0};
	// Marks slots the decoder has not written. Zeros would not do, since a slot wrongly cleared to
	// {0, 0} would then look the same as one left alone.
	constexpr entry_t untouched{0xDEAD, 0xBEEF};

	// When the header is refused only header is filled: table stays empty and left stays 0, so a
	// test has to look at header.status before it reads anything from the table.
	struct Decoded
	{
		REL::AddressLibraryHeaderResult header;
		REL::AddressLibraryUnpackResult unpacked;
		std::vector<entry_t> table;
		std::size_t left{0}; // bytes after the last entry decoded
	};

	// Reads a whole file the way the loader does: header, then one slot per announced entry.
	Decoded decode(std::span<const std::byte> a_file, std::uint8_t a_format)
	{
		Decoded result;
		AddressLibraryStream stream{a_file};
		result.header = REL::read_address_library_header(stream, a_format);
		if (result.header.status != AddressLibraryStatus::ok) {
			return result;
		}
		// Reached only with status ok, when a negative count has already been refused. The cast
		// therefore cannot turn -1 into an enormous table size.
		result.table.assign(static_cast<std::size_t>(result.header.header.address_count), untouched);
		// The length of the table tells the decoder how many entries to read, as the count itself
		// is not passed on.
		result.unpacked = REL::unpack_address_library(stream, result.header.header.pointer_size, result.table);
		result.left = stream.remaining();
		return result;
	}

	// A file whose entry stream is written by hand.
	std::vector<std::byte> with_stream(std::int32_t a_count, const ByteWriter& a_stream, std::int32_t a_pointerSize = 8)
	{
		// Built whole rather than assigned field by field: GCC takes the optional's assignment for a
		// read of an uninitialised vector when it also instruments for the sanitizers.
		const BinaryLibraryOptions options{
		    .pointer_size = a_pointerSize, .address_count = a_count, .stream = a_stream.data()};
		// The entry list is empty because options.stream supplies the entry bytes and
		// options.address_count the announced number. The two need not agree, which
		// StopsAfterTheAnnouncedEntries uses to put more bytes in the file than the count covers.
		return write_binary_library(ae_format, ae_version, {}, options);
	}
} // namespace

// Both files carry the same version and the same entry, so a mismatch can come only from the
// format number: 2 is accepted for AE and refused for SE, 1 the other way round. The refusal still
// hands back the number that was read.
TEST(AddressLibraryHeader, FormatNumberDecidesTheEdition)
{
	const std::vector<entry_t> entries{{1, 0x10}};
	const auto ae_file = write_binary_library(ae_format, ae_version, entries);
	const auto se_file = write_binary_library(se_format, ae_version, entries);

	EXPECT_EQ(decode(ae_file, REL::address_library_format(REL::Runtime::AE)).header.status, AddressLibraryStatus::ok);
	EXPECT_EQ(decode(se_file, REL::address_library_format(REL::Runtime::SE)).header.status, AddressLibraryStatus::ok);

	const auto ae_as_se = decode(ae_file, REL::address_library_format(REL::Runtime::SE));
	EXPECT_EQ(ae_as_se.header.status, AddressLibraryStatus::format_mismatch);
	EXPECT_EQ(ae_as_se.header.format, 2);
	const auto se_as_ae = decode(se_file, REL::address_library_format(REL::Runtime::AE));
	EXPECT_EQ(se_as_ae.header.status, AddressLibraryStatus::format_mismatch);
	EXPECT_EQ(se_as_ae.header.format, 1);
}

TEST(AddressLibraryHeader, ReportsTheFormatNumberReadAndNothingAfterIt)
{
	// 258 is 0x0102, whose low byte is 2, so a reader that compared one byte instead of the whole
	// i32 would take it for the AE format. The smallest int is written as a difference because
	// 2147483648 does not fit an int before the minus sign is applied.
	for (const std::int32_t format : {0, 3, 258, -1, -2147483647 - 1, 2147483647}) {
		// The format is checked before anything else is read, so a file of only that field reports it too.
		const auto file = ByteWriter{}.i32(format).take();
		const auto got = decode(file, ae_format);
		EXPECT_EQ(got.header.status, AddressLibraryStatus::format_mismatch) << format;
		EXPECT_EQ(got.header.format, format);
	}
}

TEST(AddressLibraryHeader, VersionPartsKeepTheirLow16Bits)
{
	BinaryLibraryOptions options;
	// 0x00010001 & 0xFFFF is 1, so the first part reads as 1 and the upper half is dropped without
	// an error.
	options.version_parts = std::array<std::int32_t, 4>{0x00010001, 6, 640, 0};
	const auto got = decode(write_binary_library(ae_format, {}, {}, options), ae_format);
	ASSERT_EQ(got.header.status, AddressLibraryStatus::ok);
	EXPECT_EQ(got.header.header.version, Version(1, 6, 640, 0));

	// -1 is 0xFFFFFFFF and keeps 0xFFFF, which is 65535; 0x7FFF0005 keeps 5; 0x10000 keeps 0; 97
	// fits and stays.
	options.version_parts = std::array<std::int32_t, 4>{-1, 0x7FFF0005, 0x10000, 97};
	EXPECT_EQ(decode(write_binary_library(ae_format, {}, {}, options), ae_format).header.header.version,
	          Version(65535, 5, 0, 97));
}

TEST(AddressLibraryHeader, NameIsSkippedWhateverItHolds)
{
	const std::vector<entry_t> entries{{7, 0x70}};
	// The last name needs its explicit length of 6: it begins with a zero byte, at which a string
	// built from the bare literal would end. The name is skipped by its length, so zero bytes,
	// line breaks and quotes inside it must not matter.
	for (const std::string& name : {std::string{}, std::string{"SkyrimSE.exe"}, std::string{"\0\xFF\n,\"x", 6}}) {
		BinaryLibraryOptions options;
		options.name = name;
		options.pointer_size = 4;
		const auto got = decode(write_binary_library(ae_format, ae_version, entries, options), ae_format);
		ASSERT_EQ(got.header.status, AddressLibraryStatus::ok) << name.size();
		EXPECT_EQ(got.header.name_length, static_cast<std::int32_t>(name.size()));
		EXPECT_EQ(got.header.header.pointer_size, 4) << "pointer_size follows the name directly";
		EXPECT_EQ(got.header.header.address_count, 1);
		EXPECT_EQ(got.table, entries);
	}
}

// Each result hands back the negative number as it was read, besides the status, so that a message
// can quote it.
TEST(AddressLibraryHeader, NegativeNameLengthOrCountIsDamage)
{
	BinaryLibraryOptions options;
	options.name_length = -12;
	const auto name = decode(write_binary_library(ae_format, ae_version, {}, options), ae_format);
	EXPECT_EQ(name.header.status, AddressLibraryStatus::negative_name_length);
	EXPECT_EQ(name.header.name_length, -12);

	// Starts again from default options. Otherwise the negative name length, which is read first,
	// would be reported in place of the count.
	options = {};
	options.address_count = -1;
	const auto count = decode(write_binary_library(ae_format, ae_version, {}, options), ae_format);
	EXPECT_EQ(count.header.status, AddressLibraryStatus::negative_address_count);
	EXPECT_EQ(count.header.header.address_count, -1);
}

// An entry takes at least its type byte, so a count larger than the bytes left can never be
// satisfied: 10 entries in 9 bytes are too many, while 10 in 10 bytes fit if each is a lone 0x11.
// The check gives a lower bound only, and a file that passes it can still turn out truncated while
// it is unpacked.
TEST(AddressLibraryHeader, CountTheRemainingBytesCannotHoldMeansCutShort)
{
	struct Case
	{
		std::size_t remaining;
		std::int32_t count;
		bool too_short;
	};
	const Case cases[] = {
	    {0, 0, false},  {0, 1, true}, {9, 10, true}, {10, 10, false}, {1'000, 2'147'483'647, true},
	    {5, -3, false}, // a negative count is reported as such, not as a short file
	};
	for (const auto& c : cases) {
		EXPECT_EQ(REL::stream_too_short(c.remaining, c.count), c.too_short) << c.remaining << " bytes, " << c.count;
	}
}

TEST(AddressLibraryStream, DecodesTheDocumentedSequence)
{
	ByteWriter stream;
	stream.u8(0x00).u64(1).u64(0x10); // both values read as u64
	stream.u8(0x11);                  // both previous + 1
	// 0xA1 holds the id coding 1 in its low nibble, the offset coding 2 in bits 4 to 6 and the
	// scale flag in bit 7. The previous offset is 0x11, so the result is (17 / 8 + 1) * 8 = (2 +
	// 1) * 8 = 24, or 0x18, and the remainder of 17 / 8 is lost on purpose.
	stream.u8(0xA1).u8(0x01);         // id previous + 1; offset (previous / 8 + u8) * 8
	const auto got = decode(with_stream(3, stream), ae_format);
	ASSERT_EQ(got.unpacked.status, AddressLibraryStatus::ok);
	EXPECT_EQ(got.table, (std::vector<entry_t>{{1, 0x10}, {2, 0x11}, {3, 0x18}}));
	EXPECT_EQ(got.unpacked.scaled, 1u);
	EXPECT_EQ(got.left, 0u);
}

TEST(AddressLibraryStream, SubtractionWrapsAround)
{
	ByteWriter stream;
	stream.u8(0x00).u64(2).u64(0x20);
	// 2 - 5 in unsigned 64-bit arithmetic is 2^64 - 3, or 0xFFFFFFFFFFFFFFFD. The decoder takes
	// this as an ordinary id and reports no error.
	stream.u8(0x13).u8(5); // id previous - 5, offset previous + 1
	const auto got = decode(with_stream(2, stream), ae_format);
	ASSERT_EQ(got.unpacked.status, AddressLibraryStatus::ok);
	EXPECT_EQ(got.table[1], (entry_t{0xFFFF'FFFF'FFFF'FFFDull, 0x21}));
	EXPECT_TRUE(got.unpacked.ascending) << "in unsigned order the wrapped id is the largest";
}

TEST(AddressLibraryStream, ScalesByThePointerSize)
{
	struct Case
	{
		std::int32_t pointer_size;
		std::uint64_t previous;
		std::uint8_t add;
		std::uint64_t expected;
	};
	// 12 and 3 are no powers of two, so a shift or a mask in place of the division would fail
	// here: 4096 / 12 = 341 and (341 + 3) * 12 = 4128, while 16 / 3 = 5 and (5 + 1) * 3 = 18.
	const Case cases[] = {
	    {8, 0x1000, 3, 0x1018}, // (0x1000 / 8 + 3) * 8
	    {8, 0x1007, 0, 0x1000}, // the division truncates
	    {12, 0x1000, 3, (0x1000 / 12 + 3) * 12},
	    {1, 0x1000, 3, 0x1003},
	    {3, 0x10, 1, (0x10 / 3 + 1) * 3},
	};
	for (const auto& c : cases) {
		ByteWriter stream;
		stream.u8(0x00).u64(1).u64(c.previous);
		stream.u8(0xA1).u8(c.add);
		const auto got = decode(with_stream(2, stream, c.pointer_size), ae_format);
		ASSERT_EQ(got.unpacked.status, AddressLibraryStatus::ok) << c.pointer_size;
		EXPECT_EQ(got.table[1].offset, c.expected) << "pointer size " << c.pointer_size;
	}
}

TEST(AddressLibraryStream, EveryCodingForIdsAndOffsets)
{
	// Lies above 32 bits, so codings 6 and 7, which replace the value by a u16 or a u32, would
	// show any upper bits kept from the previous entry. Coding 5 has to borrow across bit 32 as
	// well: 0x100001000 - 0xABCD = 0xFFFF6433.
	constexpr std::uint64_t previous = 0x1'0000'1000;
	struct Case
	{
		std::uint8_t coding;
		std::vector<std::byte> bytes;
		std::uint64_t expected;
	};
	const Case cases[] = {
	    {0, ByteWriter{}.u64(0x1122'3344'5566'7788).take(), 0x1122'3344'5566'7788},
	    {1, {}, previous + 1},
	    {2, ByteWriter{}.u8(0xFF).take(), previous + 0xFF},
	    {3, ByteWriter{}.u8(0xFF).take(), previous - 0xFF},
	    {4, ByteWriter{}.u16(0xABCD).take(), previous + 0xABCD},
	    {5, ByteWriter{}.u16(0xABCD).take(), previous - 0xABCD},
	    {6, ByteWriter{}.u16(0xABCD).take(), 0xABCD},
	    {7, ByteWriter{}.u32(0x89AB'CDEF).take(), 0x89AB'CDEF},
	};
	for (const auto& c : cases) {
		ByteWriter as_id;
		as_id.u8(0x00).u64(previous).u64(previous);
		// The tested coding goes into the low nibble. Offset coding 1 takes no bytes of its own,
		// so whatever follows the type byte belongs to the id.
		as_id.u8(static_cast<std::uint8_t>(0x10 | c.coding)).bytes(c.bytes); // the offset: previous + 1
		const auto id = decode(with_stream(2, as_id), ae_format);
		ASSERT_EQ(id.unpacked.status, AddressLibraryStatus::ok) << "id coding " << int{c.coding};
		EXPECT_EQ(id.table[1], (entry_t{c.expected, previous + 1})) << "id coding " << int{c.coding};
		EXPECT_EQ(id.left, 0u);

		ByteWriter as_offset;
		as_offset.u8(0x00).u64(previous).u64(previous);
		// Here the coding goes into bits 4 to 6. The largest type is 7 << 4 | 1 = 0x71, so the
		// scale flag in bit 7 stays clear and the offsets are taken unscaled.
		as_offset.u8(static_cast<std::uint8_t>((c.coding << 4) | 0x01)).bytes(c.bytes); // the id: previous + 1
		const auto offset = decode(with_stream(2, as_offset), ae_format);
		ASSERT_EQ(offset.unpacked.status, AddressLibraryStatus::ok) << "offset coding " << int{c.coding};
		EXPECT_EQ(offset.table[1], (entry_t{previous + 1, c.expected})) << "offset coding " << int{c.coding};
		EXPECT_EQ(offset.left, 0u);
	}
}

TEST(AddressLibraryStream, TypeWithLowNibbleOfEightOrMoreIsUnhandled)
{
	for (const std::uint8_t type : {0x08, 0x0F, 0x18, 0x98, 0xFF}) {
		ByteWriter stream;
		stream.u8(0x00).u64(1).u64(0x10);
		// Sixteen more bytes follow the bad type so that the stream does not run out there, and
		// the status must come from the type itself. The valid 0x11 after them must not be decoded
		// either, as its length of the bad entry is unknown.
		stream.u8(type).u64(0).u64(0);
		stream.u8(0x11);
		const auto got = decode(with_stream(3, stream), ae_format);
		EXPECT_EQ(got.unpacked.status, AddressLibraryStatus::unhandled_type) << int{type};
		EXPECT_EQ(got.unpacked.decoded, 1u);
		EXPECT_EQ(got.unpacked.type, type);
		EXPECT_EQ(got.table, (std::vector<entry_t>{{1, 0x10}, untouched, untouched}));
	}
}

// The pointer size is judged when a scaled entry is reached, not when the header is read: the two
// entries before 0xA1 are decoded and the third slot keeps its marker. A size of 0 would otherwise
// become a division by zero in previous / size.
TEST(AddressLibraryStream, ScaledEntryNeedsAPositivePointerSize)
{
	for (const std::int32_t pointer_size : {0, -8}) {
		ByteWriter stream;
		stream.u8(0x00).u64(1).u64(0x10);
		stream.u8(0x11);
		stream.u8(0xA1).u8(0x01);
		const auto got = decode(with_stream(3, stream, pointer_size), ae_format);
		EXPECT_EQ(got.unpacked.status, AddressLibraryStatus::bad_pointer_size) << pointer_size;
		EXPECT_EQ(got.unpacked.decoded, 2u);
		EXPECT_EQ(got.table[2], untouched);

		// Without a scaled entry the pointer size is never used.
		ByteWriter unscaled;
		unscaled.u8(0x00).u64(1).u64(0x10).u8(0x11);
		EXPECT_EQ(decode(with_stream(2, unscaled, pointer_size), ae_format).unpacked.status, AddressLibraryStatus::ok);
	}
}

TEST(AddressLibraryStream, EveryCutOfAFileIsTruncated)
{
	// Ids and offsets go up, down and beyond 32 bits, so the cuts below fall inside values as well
	// as between entries. The id 0x100000000 is too far from 101 for a u16 step and too large for
	// a u32, which leaves the eight-byte coding.
	const std::vector<entry_t> entries{{100, 0x1000},      {101, 0x1008},      {0x1'0000'0000, 0x2000},
	                                   {7, 0x1'2345'6789}, {8, 0x1'2345'6790}, {0x1234, 0x30}};
	const auto file = write_binary_library(ae_format, ae_version, entries);
	const auto full = decode(file, ae_format);
	ASSERT_EQ(full.unpacked.status, AddressLibraryStatus::ok);
	ASSERT_EQ(full.table, entries);
	ASSERT_EQ(full.left, 0u);

	// Every prefix shorter than the file has to end as truncated, either in the header or in the
	// entry stream. A prefix that reaches the stream must have lost part of the last entry at
	// least, hence fewer decoded entries than the file holds.
	for (std::size_t length = 0; length < file.size(); ++length) {
		const auto got = decode(std::span{file}.first(length), ae_format);
		if (got.header.status != AddressLibraryStatus::ok) {
			EXPECT_EQ(got.header.status, AddressLibraryStatus::truncated) << length << " bytes";
			continue;
		}
		EXPECT_EQ(got.unpacked.status, AddressLibraryStatus::truncated) << length << " bytes";
		EXPECT_LT(got.unpacked.decoded, entries.size()) << length << " bytes";
		EXPECT_TRUE(std::equal(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(got.unpacked.decoded),
		                       got.table.begin()))
		    << "the entries before the cut decode as in the whole file";
	}
}

TEST(AddressLibraryStream, StopsAfterTheAnnouncedEntries)
{
	ByteWriter stream;
	// The first entry counts from {0, 0}, so two 0x11 give {1, 1} and {2, 2}. The low nibble of
	// 0xEE has no coding, so a decoder that read on would also fail with unhandled_type.
	stream.u8(0x11).u8(0x11).u8(0xEE).u8(0xEE);
	const auto got = decode(with_stream(2, stream), ae_format);
	ASSERT_EQ(got.unpacked.status, AddressLibraryStatus::ok);
	EXPECT_EQ(got.table, (std::vector<entry_t>{{1, 1}, {2, 2}}));
	EXPECT_EQ(got.left, 2u) << "nothing after the last entry is read";
}

TEST(AddressLibraryStream, RoundTripsThroughTheWriterWithEveryCoding)
{
	// The fixed seed makes a failure repeat under the same standard library. Another library may
	// draw other numbers, because the standard does not fix the algorithm of
	// uniform_int_distribution.
	std::mt19937_64 random{20240613};
	// Both ends are included, so pick(7) chooses among eight cases.
	const auto pick = [&](std::uint64_t a_bound) {
		return std::uniform_int_distribution<std::uint64_t>{0, a_bound}(random);
	};
	for (const std::int32_t pointer_size : {8, 4, 12, 1}) {
		std::vector<entry_t> entries;
		entry_t current{0x20000, 0x100000};
		for (int i = 0; i < 4000; ++i) {
			// Each case aims at one id coding through the size of its step: + 1 needs no bytes, 2
			// to 0xF2 fits a u8, 0x100 to 0xFF00 needs a u16, and the last three set absolute
			// values of growing width. The writer decides the coding in the end, so the sets
			// counted after the round trip check that the aims were met. Steps may wrap around,
			// which the decoder has to reproduce.
			switch (pick(7)) {
			case 0:
				current.id += 1;
				break;
			case 1:
				current.id += 2 + pick(0xF0);
				break;
			case 2:
				current.id -= 2 + pick(0xF0);
				break;
			case 3:
				current.id += 0x100 + pick(0xFE00);
				break;
			case 4:
				current.id -= 0x100 + pick(0xFE00);
				break;
			case 5:
				current.id = pick(0xFFFF);
				break;
			case 6:
				// The upper end is 0x10000 + 0xFFFEFFFF = 0xFFFFFFFF, the largest value a u32
				// holds.
				current.id = 0x1'0000 + pick(0xFFFE'FFFF);
				break;
			default:
				current.id = pick(~0ull);
				break;
			}
			// A scaled offset is always a multiple of the pointer size. Moving by one to four
			// whole sizes keeps the next offset such a multiple whenever the previous one was, so
			// the writer gets its chances to scale.
			const auto step = static_cast<std::uint64_t>(pointer_size) * (1 + pick(3));
			switch (pick(7)) {
			case 0:
				current.offset += 1;
				break;
			case 1:
				current.offset += step;
				break;
			case 2:
				current.offset -= pick(0xFF);
				break;
			case 3:
				current.offset += 0x100 + pick(0xFE00);
				break;
			case 4:
				current.offset -= 0x100 + pick(0xFE00);
				break;
			case 5:
				current.offset = pick(0xFFFF);
				break;
			case 6:
				current.offset = 0x100'0000 + pick(0xF000'0000);
				break;
			default:
				current.offset = pick(~0ull);
				break;
			}
			entries.push_back(current);
		}

		BinaryLibraryOptions options;
		options.pointer_size = pointer_size;
		const auto file = write_binary_library(se_format, se_version, entries, options);
		const auto got = decode(file, se_format);
		ASSERT_EQ(got.unpacked.status, AddressLibraryStatus::ok) << "pointer size " << pointer_size;
		EXPECT_EQ(got.table, entries) << "pointer size " << pointer_size;
		EXPECT_EQ(got.left, 0u);
		EXPECT_FALSE(got.unpacked.ascending);
		// With a size of 1 scaling changes nothing, as (previous / 1 + u8) * 1 is previous + u8,
		// so no scaled entry is demanded there.
		if (pointer_size > 1) {
			EXPECT_GT(got.unpacked.scaled, 0u) << "pointer size " << pointer_size;
		}

		// The round trip means something only when the writer used every coding of both values.
		std::set<int> id_codings;
		std::set<int> offset_codings;
		// Has to start at {0, 0}, the values the first entry of a stream counts from, or the types
		// worked out here would differ from those in the file.
		entry_t previous{0, 0};
		for (const auto& entry : entries) {
			const auto type = tcmwd::test::choose_type(entry, previous, pointer_size);
			// The mask 0x07 on the offset side drops the scale flag, so a scaled and an unscaled
			// offset count as one coding and the set can reach eight members at most.
			id_codings.insert(type & 0x0F);
			offset_codings.insert((type >> 4) & 0x07);
			previous = entry;
		}
		EXPECT_EQ(id_codings.size(), 8u);
		EXPECT_EQ(offset_codings.size(), 8u);
	}
}

TEST(AddressTable, SortsAStreamThatCameOutOfOrder)
{
	// The largest u64 id stands in the middle on purpose: it has to end up last, whereas a signed
	// comparison would take it for -1 and put it first.
	std::vector<entry_t> entries{{50, 0x500}, {10, 0x100}, {40, 0x400}, {0xFFFF'FFFF'FFFF'FFFF, 0x999},
	                             {20, 0x200}, {1, 0x10}};
	const auto got = decode(write_binary_library(ae_format, ae_version, entries), ae_format);
	ASSERT_EQ(got.unpacked.status, AddressLibraryStatus::ok);
	EXPECT_FALSE(got.unpacked.ascending);

	auto table = got.table;
	REL::sort_address_table(table, got.unpacked.ascending);
	EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](auto& a, auto& b) { return a.id < b.id; }));
	for (const auto& entry : entries) {
		EXPECT_EQ(REL::find_offset(table, entry.id), entry.offset) << entry.id;
	}
}

TEST(AddressTable, AscendingStreamIsReportedSo)
{
	// Two neighbours with id 2 still count as ascending, and the falling offsets play no part.
	// With the flag set the table has to come back in exactly this order, duplicates included.
	const std::vector<entry_t> entries{{1, 0x30}, {2, 0x20}, {2, 0x28}, {900, 0x10}};
	const auto got = decode(write_binary_library(ae_format, ae_version, entries), ae_format);
	ASSERT_EQ(got.unpacked.status, AddressLibraryStatus::ok);
	EXPECT_TRUE(got.unpacked.ascending);
	auto table = got.table;
	REL::sort_address_table(table, true);
	EXPECT_EQ(table, entries);
}

TEST(AddressTable, LookupFindsOnlyIdsInTheTable)
{
	const std::vector<entry_t> table{{3, 0x30}, {5, 0x50}, {9, 0x90}, {0xFFFF'FFFF'FFFF'FFFF, 0xF0}};
	EXPECT_EQ(REL::find_offset(table, 3), 0x30u);
	EXPECT_EQ(REL::find_offset(table, 9), 0x90u);
	EXPECT_EQ(REL::find_offset(table, 0xFFFF'FFFF'FFFF'FFFF), 0xF0u);
	// These ids lie before the first entry, in the gaps and just below the last one. A search that
	// returned the next entry without comparing its id would give an offset for each of them.
	for (const std::uint64_t absent : {0ull, 4ull, 6ull, 10ull, 0xFFFF'FFFF'FFFF'FFFEull}) {
		EXPECT_EQ(REL::find_offset(table, absent), std::nullopt) << absent;
	}
	EXPECT_EQ(REL::find_offset({}, 3), std::nullopt);
}

TEST(AddressLibraryNames, FileAndSectionFollowTheVersion)
{
	// Only AE uses the versionlib prefix. SE and VR share the version prefix and differ in the
	// extension, as the VR table is text.
	EXPECT_EQ(REL::address_library_path(REL::Runtime::AE, {1, 6, 640, 0}),
	          "Data/SKSE/Plugins/versionlib-1-6-640-0.bin");
	EXPECT_EQ(REL::address_library_path(REL::Runtime::SE, {1, 5, 97, 0}), "Data/SKSE/Plugins/version-1-5-97-0.bin");
	EXPECT_EQ(REL::address_library_path(REL::Runtime::VR, {1, 4, 15, 0}), "Data/SKSE/Plugins/version-1-4-15-0.csv");
	EXPECT_EQ(REL::address_library_format(REL::Runtime::AE), 2);
	EXPECT_EQ(REL::address_library_format(REL::Runtime::SE), 1);
	EXPECT_EQ(REL::shared_section_name({1, 6, 640, 0}), L"TandemCueMenderWrightlyDovenOffsets-v2-1-6-640-0");
	EXPECT_EQ(REL::shared_section_name({1, 4, 15, 0}), L"TandemCueMenderWrightlyDovenOffsets-v2-1-4-15-0");
}
