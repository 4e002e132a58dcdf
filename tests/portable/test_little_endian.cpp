/*
 * Checks that integers are read and written lowest byte first, whatever the width, sign, byte type
 * or alignment. Fixed byte patterns go through load_le and read_le and are compared with literal
 * values, while store_le is checked by reading its output back. Some checks are static assertions,
 * so a failure there stops the build before a test runs. load_le gets a bare pointer and relies on
 * the caller for enough bytes; read_le takes a span and returns no value when they are lacking.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tcmwd/LittleEndian.h"

using tcmwd::load_le;
using tcmwd::read_le;
using tcmwd::store_le;

namespace
{
	// The eighth byte, 0x81, has its top bit set, so signed reads that end on it are negative. The
	// ninth allows a full 8-byte read from offset 1.
	constexpr std::array<std::uint8_t, 9> bytes{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x81, 0x7F};

	// The same values at compile time, where the reader takes the byte-by-byte way.
	static_assert(load_le<std::uint64_t>(bytes.data()) == 0x8123'4567'89AB'CDEF);
	static_assert(load_le<std::uint16_t>(bytes.data() + 1) == 0xABCD);
	static_assert(load_le<std::int32_t>(bytes.data() + 4) == static_cast<std::int32_t>(0x8123'4567));
	static_assert(load_le<std::uint64_t>(bytes.data(), 3) == 0xAB'CDEF);
	// Offset 6 leaves 3 of the 9 bytes, one too few for 32 bits.
	static_assert(read_le<std::uint32_t>(std::span<const std::uint8_t>{bytes}, 6) == std::nullopt);

	// What store_le writes, read back: the writer is the reader's inverse, at compile time too.
	template <class T> [[nodiscard]] constexpr std::array<std::uint8_t, 9> stored(T a_value, std::size_t a_size)
	{
		std::array<std::uint8_t, 9> out{};
		// A marker that shows whether bytes past a_size were touched; a_size must not exceed the
		// array's 9.
		out.fill(0x55);
		store_le(out.data(), a_value, a_size);
		return out;
	}
	static_assert(stored<std::uint64_t>(0x8123'4567'89AB'CDEF, 8)[0] == 0xEF);
	static_assert(stored<std::uint64_t>(0x8123'4567'89AB'CDEF, 8)[7] == 0x81);
	static_assert(stored<std::int32_t>(-2, 4)[3] == 0xFF);
} // namespace

TEST(LittleEndian, StoredBytesAreTheLowestFirstAndNoMore)
{
	struct Case
	{
		std::uint64_t value;
		std::size_t size;
	};
	for (const auto& c :
	     std::array<Case, 4>{{{0x8123'4567'89AB'CDEF, 8}, {0x8123'4567'89AB'CDEF, 3}, {0, 0}, {0xFF, 1}}}) {
		SCOPED_TRACE(c.size);
		const auto out = stored(c.value, c.size);
		// Size 8 is handled apart because shifting a 64-bit value by 64 is undefined. For size 3
		// the mask is 0xFFFFFF, which leaves 0xABCDEF.
		EXPECT_EQ(load_le<std::uint64_t>(out.data(), c.size),
		          c.size == 8 ? c.value : c.value & ((std::uint64_t{1} << (8 * c.size)) - 1));
		for (std::size_t i = c.size; i < out.size(); ++i) {
			EXPECT_EQ(out[i], 0x55) << "byte " << i << " is not the value's";
		}
	}
	std::array<std::byte, 4> asBytes{};
	// In two's complement this is 0x92345678, so 0x78 is stored first and 0x92 last.
	store_le(asBytes.data(), std::int32_t{-0x6DCB'A988});
	EXPECT_EQ(asBytes[0], std::byte{0x78});
	EXPECT_EQ(asBytes[3], std::byte{0x92});
}

TEST(LittleEndian, LowByteFirstInEveryWidthAndSign)
{
	EXPECT_EQ(load_le<std::uint8_t>(bytes.data()), 0xEFu);
	EXPECT_EQ(load_le<std::uint16_t>(bytes.data()), 0xCDEFu);
	EXPECT_EQ(load_le<std::uint32_t>(bytes.data()), 0x89AB'CDEFu);
	EXPECT_EQ(load_le<std::uint64_t>(bytes.data()), 0x8123'4567'89AB'CDEFu);
	EXPECT_EQ(load_le<std::uint64_t>(bytes.data() + 1), 0x7F81'2345'6789'ABCDu) << "at any alignment";
	EXPECT_EQ(load_le<std::int8_t>(bytes.data()), -0x11);
	EXPECT_EQ(load_le<std::int32_t>(bytes.data() + 4), -0x7EDC'BA99);
	EXPECT_EQ(load_le<std::int64_t>(bytes.data()), static_cast<std::int64_t>(0x8123'4567'89AB'CDEF));
}

TEST(LittleEndian, FewerBytesThanTheTypeLeaveTheHighBytesZero)
{
	for (std::size_t size = 0; size <= sizeof(std::uint64_t); ++size) {
		SCOPED_TRACE(size);
		// The bits that size bytes can hold: none for 0, 0xFFFF for 2, giving 0xCDEF.
		const std::uint64_t low = size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
		EXPECT_EQ(load_le<std::uint64_t>(bytes.data(), size), 0x8123'4567'89AB'CDEFu & low);
	}
}

TEST(LittleEndian, EveryByteTypeReadsAlike)
{
	const std::array<std::byte, 4> asBytes{std::byte{0x78}, std::byte{0x56}, std::byte{0x34}, std::byte{0x92}};
	const std::array<char, 4> asChars{'\x78', '\x56', '\x34', '\x92'};
	// -0x6E is the byte 0x92. Widening it with its sign would set all higher bits and spoil the
	// result.
	const std::array<signed char, 4> asSigned{0x78, 0x56, 0x34, -0x6E};
	EXPECT_EQ(load_le<std::uint32_t>(asBytes.data()), 0x9234'5678u);
	EXPECT_EQ(load_le<std::uint32_t>(asChars.data()), 0x9234'5678u) << "a negative char is still the byte 0x92";
	EXPECT_EQ(load_le<std::uint32_t>(asSigned.data()), 0x9234'5678u);
}

TEST(LittleEndian, CheckedReadNeedsAllItsBytes)
{
	const std::array<std::byte, 6> six{std::byte{1}, std::byte{2}, std::byte{3},
	                                   std::byte{4}, std::byte{5}, std::byte{6}};
	const std::span<const std::byte> all{six};
	struct Case
	{
		const char* what;
		std::size_t offset;
		std::optional<std::uint32_t> value;
	};
	// The last offset guards the bounds check itself: SIZE_MAX - 1 plus 4 wraps to 2, which looks
	// as if it were inside the 6 bytes. Likewise, 6 minus offset 7 would wrap to a huge remainder.
	const Case cases[] = {
	    {"at the start", 0, 0x0403'0201},           {"ending at the end", 2, 0x0605'0403},
	    {"one byte past the end", 3, std::nullopt}, {"at the end", 6, std::nullopt},
	    {"past the end", 7, std::nullopt},          {"an offset that would wrap", SIZE_MAX - 1, std::nullopt},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(read_le<std::uint32_t>(all, c.offset), c.value);
	}
	EXPECT_EQ(read_le<std::uint8_t>(all, 5), 6u);
	EXPECT_EQ(read_le<std::uint8_t>(all.first(0), 0), std::nullopt) << "an empty span holds nothing";
}
