#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "AddressLibraryWriter.h"
#include "REL/AddressLibrary.h"

// Long streams made mostly of the two shortest codings (id previous + 1, offset previous + 1 or
// previous + u8, scaled or not), the way the real files are made, so that the decoder's handling
// of such runs a block at a time meets every mix: runs cut short by other codings at every
// position, runs that reach the end of the stream, scaling by every power of two and by others.

using REL::AddressLibraryStatus;
using tcmwd::test::BinaryLibraryOptions;
using tcmwd::test::entry_t;

namespace
{
	constexpr REL::Version se_version{1, 5, 97, 0};
	constexpr std::uint8_t run_u8 = 0x21;
	constexpr std::uint8_t run_one = 0x11;
	constexpr std::uint8_t scaled = 0x80;
	constexpr std::uint8_t jump_u16 = 0x44; // id previous + u16, offset previous + u16
	constexpr std::uint8_t absolute = 0x00; // u64 id, u64 offset

	struct Stream
	{
		std::vector<entry_t> entries;
		std::vector<std::uint8_t> types;
		std::size_t scaled{0};
	};

	// Entries that follow from the types chosen, one in a_otherEvery (at random) of another coding.
	Stream make_stream(std::size_t a_count, std::int32_t a_pointerSize, unsigned a_otherEvery, std::uint64_t a_seed,
	                   entry_t a_first = {1, 0x1000})
	{
		std::mt19937_64 random{a_seed};
		const auto size = static_cast<std::uint64_t>(a_pointerSize);
		Stream stream;
		entry_t previous{0, 0};
		for (std::size_t i = 0; i < a_count; ++i) {
			std::uint8_t type = 0;
			entry_t entry{};
			if (i == 0) {
				type = absolute;
				entry = a_first;
			} else if (random() % a_otherEvery == 0) {
				type = random() % 2 ? jump_u16 : absolute;
				const auto id_step = random() % 0x10000;
				const auto offset_step = random() % 0x10000;
				entry = type == jump_u16 ? entry_t{previous.id + id_step, previous.offset + offset_step}
				                         : entry_t{previous.id + 1 + id_step, random() % 0x4000'0000};
			} else {
				type = random() % 2 ? run_u8 : run_one;
				const std::uint64_t step = type == run_u8 ? random() % 0x100 : 1;
				const bool scale = size > 0 && random() % 2;
				if (scale) {
					type |= scaled;
					entry = {previous.id + 1, (previous.offset / size + step) * size};
					++stream.scaled;
				} else {
					entry = {previous.id + 1, previous.offset + step};
				}
			}
			stream.entries.push_back(entry);
			stream.types.push_back(type);
			previous = entry;
		}
		return stream;
	}

	struct Decoded
	{
		REL::AddressLibraryUnpackResult unpacked;
		std::vector<entry_t> table;
		std::size_t left{0};
	};

	Decoded decode(const Stream& a_stream, std::int32_t a_pointerSize)
	{
		BinaryLibraryOptions options;
		options.pointer_size = a_pointerSize;
		options.types = a_stream.types;
		const auto file =
		    tcmwd::test::write_binary_library(tcmwd::test::se_format, se_version, a_stream.entries, options);
		REL::AddressLibraryStream bytes{file};
		const auto header = REL::read_address_library_header(bytes, tcmwd::test::se_format);
		EXPECT_EQ(header.status, AddressLibraryStatus::ok);
		Decoded decoded;
		decoded.table.assign(a_stream.entries.size(), entry_t{0xDEAD, 0xBEEF});
		decoded.unpacked = REL::unpack_address_library(bytes, header.header.pointer_size, decoded.table);
		decoded.left = bytes.remaining();
		return decoded;
	}
} // namespace

TEST(AddressLibraryRuns, DecodeLikeOneEntryAtATimeForEveryPointerSize)
{
	// Powers of two up to the largest that still scales within the run decoder, one beyond it,
	// and sizes that are no power of two.
	for (const std::int32_t pointer_size : {1, 2, 4, 8, 16, 256, 512, 3, 12}) {
		for (const unsigned other_every : {2u, 9u, 70u, 100000u}) {
			SCOPED_TRACE(testing::Message()
			             << "pointer size " << pointer_size << ", another coding one in " << other_every);
			const auto stream = make_stream(5000, pointer_size, other_every, pointer_size * 1000 + other_every);
			const auto decoded = decode(stream, pointer_size);
			EXPECT_EQ(decoded.unpacked.status, AddressLibraryStatus::ok);
			EXPECT_EQ(decoded.unpacked.decoded, stream.entries.size());
			EXPECT_EQ(decoded.unpacked.scaled, stream.scaled);
			EXPECT_TRUE(decoded.unpacked.ascending);
			EXPECT_EQ(decoded.left, 0u);
			EXPECT_EQ(decoded.table, stream.entries);
		}
	}
}

TEST(AddressLibraryRuns, StreamsOfEveryLengthEndWhereTheirLastEntryEnds)
{
	// Short and long tails: the last entries lie within a block's reach of the stream's end.
	for (std::size_t count = 1; count < 200; ++count) {
		SCOPED_TRACE(testing::Message() << count << " entries");
		const auto stream = make_stream(count, 8, 40, count);
		const auto decoded = decode(stream, 8);
		ASSERT_EQ(decoded.unpacked.status, AddressLibraryStatus::ok);
		EXPECT_EQ(decoded.left, 0u);
		EXPECT_EQ(decoded.table, stream.entries);
	}
}

TEST(AddressLibraryRuns, AnIdThatWrapsInARunBreaksTheOrder)
{
	constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
	const auto stream = make_stream(300, 8, 100000, 7, {largest - 100, 0x1000});
	const auto decoded = decode(stream, 8);
	EXPECT_EQ(decoded.unpacked.status, AddressLibraryStatus::ok);
	EXPECT_FALSE(decoded.unpacked.ascending);
	EXPECT_EQ(decoded.table, stream.entries);
}

TEST(AddressLibraryRuns, AnUnhandledTypeAfterARunIsReportedAtItsSlot)
{
	auto stream = make_stream(400, 8, 100000, 11);
	BinaryLibraryOptions options;
	options.types = stream.types;
	auto file = tcmwd::test::write_binary_library(tcmwd::test::se_format, se_version, stream.entries, options);
	// A late entry's type byte becomes one whose id coding is not handled; the run types' entries
	// take one or two bytes each, so it is found by walking them back from the end.
	std::size_t at = file.size();
	for (std::size_t i = stream.entries.size(); i-- > 300;) {
		at -= 1 + ((stream.types[i] & 0x20) != 0);
	}
	file[at] = std::byte{0x08};
	REL::AddressLibraryStream bytes{file};
	const auto header = REL::read_address_library_header(bytes, tcmwd::test::se_format);
	std::vector<entry_t> table(stream.entries.size(), entry_t{0xDEAD, 0xBEEF});
	const auto unpacked = REL::unpack_address_library(bytes, header.header.pointer_size, table);
	EXPECT_EQ(unpacked.status, AddressLibraryStatus::unhandled_type);
	EXPECT_EQ(unpacked.decoded, 300u);
	EXPECT_EQ(unpacked.type, 0x08);
	EXPECT_TRUE(std::equal(table.begin(), table.begin() + 300, stream.entries.begin()));
	EXPECT_EQ(table[300], (entry_t{0xDEAD, 0xBEEF}));
}
