#include "REL/VRAddressTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tcmwd/LittleEndian.h"

namespace REL
{
	namespace
	{
		constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
		constexpr std::uint64_t count_row = 2;
		constexpr std::uint64_t first_entry_row = 3;
		constexpr std::uint8_t not_a_digit = 0xFF;

		constexpr unsigned decimal_base = 10;
		constexpr unsigned hex_base = 16;

		constexpr std::array<std::uint8_t, 256> hex_digits = [] {
			std::array<std::uint8_t, 256> digits{};
			digits.fill(not_a_digit);
			for (std::uint8_t i = 0; i < 10; ++i) {
				digits['0' + i] = i;
			}
			for (std::uint8_t i = 0; i < 6; ++i) {
				digits['a' + i] = static_cast<std::uint8_t>(10 + i);
				digits['A' + i] = static_cast<std::uint8_t>(10 + i);
			}
			return digits;
		}();

		[[nodiscard]] constexpr std::uint8_t digit_value(char a_char, unsigned a_base) noexcept
		{
			const std::uint8_t value = hex_digits[static_cast<unsigned char>(a_char)];
			return value < a_base ? value : not_a_digit;
		}

		[[nodiscard]] constexpr bool is_c_space(char a_char) noexcept
		{
			return a_char == ' ' || (a_char >= '\t' && a_char <= '\r');
		}

		[[nodiscard]] constexpr bool has_hex_prefix(const char* a_begin, const char* a_end) noexcept
		{
			return a_end - a_begin >= 3 && a_begin[0] == '0' && (a_begin[1] == 'x' || a_begin[1] == 'X') &&
			       digit_value(a_begin[2], hex_base) != not_a_digit;
		}

		// strtoull's reading of a field, with a limit on the magnitude instead of clamping to it.
		template <class T>
		[[nodiscard]] std::optional<T> parse_unsigned(std::string_view a_text, unsigned a_base) noexcept
		{
			const char* p = a_text.data();
			const char* const end = p + a_text.size();
			while (p != end && is_c_space(*p)) {
				++p;
			}
			bool negative = false;
			if (p != end && (*p == '+' || *p == '-')) {
				negative = *p == '-';
				++p;
			}
			if (a_base == hex_base && has_hex_prefix(p, end)) {
				p += 2;
			}
			if (p == end || digit_value(*p, a_base) == not_a_digit) {
				return std::nullopt;
			}
			constexpr T max = std::numeric_limits<T>::max();
			T value = 0;
			for (; p != end; ++p) {
				const std::uint8_t digit = digit_value(*p, a_base);
				if (digit == not_a_digit) {
					break;
				}
				if (value > (max - digit) / a_base) {
					return std::nullopt;
				}
				value = static_cast<T>(value * a_base + digit);
			}
			return negative ? static_cast<T>(T{0} - value) : value;
		}

		// A word at a time: a byte keeps only its top bit, exactly when it is a line feed, and the marks
		// are summed per byte lane, the lanes added up before any of them can overflow.
		[[nodiscard]] std::uint64_t count_line_feeds_by_word(const char* a_begin, const char* a_end) noexcept
		{
			constexpr std::uint64_t ones = 0x0101'0101'0101'0101;
			constexpr std::uint64_t low_bits = 0x7F7F'7F7F'7F7F'7F7F;
			constexpr std::uint64_t line_feeds = ones * '\n';
			constexpr std::uint64_t even_lanes = 0x00FF'00FF'00FF'00FF;
			constexpr std::uint64_t lane_sum = 0x0001'0001'0001'0001;
			constexpr unsigned lane_sum_shift = 48;
			constexpr int words_per_flush = 255; // a byte lane holds at most this many marks

			std::uint64_t count = 0;
			const char* p = a_begin;
			while (a_end - p >= static_cast<std::ptrdiff_t>(sizeof(std::uint64_t))) {
				std::uint64_t lanes = 0;
				for (int i = 0; i < words_per_flush && a_end - p >= static_cast<std::ptrdiff_t>(sizeof(std::uint64_t));
				     ++i, p += sizeof(std::uint64_t)) {
					std::uint64_t word;
					std::memcpy(&word, p, sizeof(word));
					word ^= line_feeds;
					lanes += ~(((word & low_bits) + low_bits) | word | low_bits) >> 7;
				}
				const std::uint64_t pairs = (lanes & even_lanes) + ((lanes >> 8) & even_lanes);
				count += (pairs * lane_sum) >> lane_sum_shift;
			}
			for (; p != a_end; ++p) {
				count += *p == '\n';
			}
			return count;
		}

		[[nodiscard]] std::uint64_t count_line_feeds(const char* a_begin, const char* a_end) noexcept
		{
#if defined(__SSE2__)
			// A vector at a time: each line feed subtracts one from its byte lane (a match is all
			// ones), and the lanes are summed before any can run over.
			constexpr std::ptrdiff_t lane_bytes = 16;
			constexpr int vectors_per_flush = 255;
			const __m128i line_feeds = _mm_set1_epi8('\n');
			const __m128i zero = _mm_setzero_si128();
			std::uint64_t count = 0;
			const char* p = a_begin;
			while (a_end - p >= lane_bytes) {
				__m128i lanes = zero;
				for (int i = 0; i < vectors_per_flush && a_end - p >= lane_bytes; ++i, p += lane_bytes) {
					const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
					lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, line_feeds));
				}
				const __m128i sums = _mm_sad_epu8(lanes, zero);
				count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
				         static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
			}
			return count + count_line_feeds_by_word(p, a_end);
#else
			return count_line_feeds_by_word(a_begin, a_end);
#endif
		}

		// Up to a word of decimal digits at the start of a_text, a word of which is readable: how
		// many there are and their value. The first byte that is not a digit is found exactly: a
		// carry out of a byte only reaches the bytes after it.
		struct digits_t
		{
			unsigned count;
			std::uint64_t value;
		};

		[[nodiscard]] digits_t eight_decimal_digits(const char* a_text) noexcept
		{
			constexpr std::uint64_t zeros = 0x3030'3030'3030'3030;
			constexpr std::uint64_t above_nine = 0x7676'7676'7676'7676;
			constexpr std::uint64_t top_bits = 0x8080'8080'8080'8080;
			const auto word = tcmwd::load_le<std::uint64_t>(a_text);
			const std::uint64_t digits = word - zeros;
			const std::uint64_t not_digits = ((digits + above_nine) | digits) & top_bits;
			const unsigned count = not_digits ? static_cast<unsigned>(std::countr_zero(not_digits)) / 8 : 8;
			if (count == 0) {
				return {0, 0};
			}
			// The digits moved to the top, zeros before them; then pairs, fours and eights combined.
			std::uint64_t value = digits << (8 * (8 - count));
			value = (value * 10 + (value >> 8)) & 0x00FF'00FF'00FF'00FF;
			value = (value * 100 + (value >> 16)) & 0x0000'FFFF'0000'FFFF;
			value = (value * 10000 + (value >> 32)) & 0x0000'0000'FFFF'FFFF;
			return {count, value};
		}

		// The common shape of an entry row, digits "," hex digits and the end of the row, read
		// straight from the text. Anything else (quotes, blanks, signs, stray carriage returns, bad
		// numbers) is left to the general reader, which decides what the row holds.
		[[nodiscard]] bool read_plain_entry(const char*& a_next, const char* a_end, AddressEntry& a_entry) noexcept
		{
			const char* p = a_next;
			if (p == a_end || digit_value(*p, decimal_base) == not_a_digit) {
				return false;
			}
			// Up to these many digits a number fits whatever they are; longer ones (overflow, or
			// many leading zeros) are the general reader's to judge.
			constexpr std::ptrdiff_t plain_decimal_digits = 19;
			constexpr std::ptrdiff_t plain_hex_digits = 8;

			const char* digits = p;
			std::uint64_t id = 0;
			// A word of digits at a time while the text lasts: ids vary in length, and a loop over
			// their characters mispredicts its end on nearly every row.
			constexpr std::uint64_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
			for (digits_t chunk{8, 0};
			     chunk.count == 8 && a_end - p >= static_cast<std::ptrdiff_t>(sizeof(std::uint64_t));
			     p += chunk.count) {
				chunk = eight_decimal_digits(p);
				id = id * powers_of_ten[chunk.count] + chunk.value;
			}
			for (; p != a_end && static_cast<unsigned char>(*p - '0') < decimal_base; ++p) {
				id = id * decimal_base + static_cast<unsigned char>(*p - '0');
			}
			if (p - digits > plain_decimal_digits || p == a_end || *p != ',') {
				return false;
			}
			++p;

			if (has_hex_prefix(p, a_end)) {
				p += 2;
			}
			digits = p;
			std::uint64_t offset = 0;
			for (; p != a_end; ++p) {
				const std::uint8_t digit = hex_digits[static_cast<unsigned char>(*p)];
				if (digit == not_a_digit) {
					break;
				}
				offset = offset * hex_base + digit;
			}
			if (p == digits || p - digits > plain_hex_digits) {
				return false;
			}

			if (p != a_end) {
				if (*p == '\r' && (p + 1 == a_end || p[1] == '\n')) {
					++p;
				}
				if (p != a_end) {
					if (*p == ',') {
						// Further fields are ignored; a line feed ends the row whatever they hold.
						const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(a_end - p));
						p = lf ? static_cast<const char*>(lf) : a_end;
					}
					if (p != a_end) {
						if (*p != '\n') {
							return false;
						}
						++p;
					}
				}
			}
			a_entry = {id, offset};
			a_next = p;
			return true;
		}
	} // namespace

	CsvCursor::CsvCursor(std::string_view a_text) noexcept : _text(a_text)
	{
		if (_text.starts_with(byte_order_mark)) {
			_position = byte_order_mark.size();
		}
	}

	std::size_t CsvCursor::read_row(std::span<std::string> a_fields)
	{
		for (auto& field : a_fields) {
			field.clear();
		}
		const char* const begin = _text.data();
		const char* const end = begin + _text.size();
		const char* p = begin + _position;
		std::size_t index = 0;
		bool quoted = false;
		const auto append = [&](char a_char) {
			if (index < a_fields.size()) {
				a_fields[index].push_back(a_char);
			}
		};
		while (p != end) {
			const char c = *p++;
			if (c == '\n') {
				break;
			}
			if (c == '"') {
				if (quoted && p != end && *p == '"') {
					append('"');
					++p;
				} else {
					quoted = !quoted;
				}
				continue;
			}
			if (!quoted) {
				if (c == ',') {
					++index;
					continue;
				}
				if (c == '\r') {
					continue;
				}
			}
			append(c);
		}
		_position = static_cast<std::size_t>(p - begin);
		return index + 1;
	}

	void CsvCursor::skip_row() noexcept
	{
		if (at_end()) {
			return;
		}
		const auto rest = _text.substr(_position);
		const void* lf = std::memchr(rest.data(), '\n', rest.size());
		_position = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - _text.data()) + 1 : _text.size();
	}

	std::uint64_t CsvCursor::count_rows() const noexcept
	{
		if (at_end()) {
			return 0;
		}
		const char* const begin = _text.data() + _position;
		const char* const end = _text.data() + _text.size();
		const std::uint64_t line_feeds = count_line_feeds(begin, end);
		// A last line without its line feed is a row too.
		return end[-1] != '\n' ? line_feeds + 1 : line_feeds;
	}

	std::optional<std::uint64_t> parse_decimal_u64(std::string_view a_text) noexcept
	{
		return parse_unsigned<std::uint64_t>(a_text, decimal_base);
	}

	std::optional<std::uint32_t> parse_hex_u32(std::string_view a_text) noexcept
	{
		return parse_unsigned<std::uint32_t>(a_text, hex_base);
	}

	VRTableHeaderResult read_vr_table_header(std::string_view a_text)
	{
		VRTableHeaderResult result;
		const auto fail = [&](VRTableStatus a_status, std::string a_field = {}) {
			result.fault = {a_status, count_row, std::move(a_field)};
			return result;
		};

		CsvCursor cursor{a_text};
		cursor.skip_row();
		if (cursor.at_end()) {
			return fail(VRTableStatus::missing_count_row);
		}
		std::array<std::string, 2> fields;
		if (cursor.read_row(fields) < fields.size()) {
			return fail(VRTableStatus::short_count_row, std::move(fields[0]));
		}
		const auto count = parse_decimal_u64(fields[0]);
		if (!count) {
			return fail(VRTableStatus::bad_count, std::move(fields[0]));
		}
		result.header.count = *count;
		result.header.label = std::move(fields[1]);
		result.header.entries_at = cursor.position();
		result.header.entry_rows = cursor.count_rows();
		return result;
	}

	VRTableStatus check_vr_table_rows(const VRTableHeader& a_header) noexcept
	{
		if (a_header.entry_rows > a_header.count) {
			return VRTableStatus::too_many_rows;
		}
		if (a_header.entry_rows < a_header.count) {
			return VRTableStatus::too_few_rows;
		}
		return VRTableStatus::ok;
	}

	VRTableEntriesResult read_vr_table_entries(std::string_view a_text, const VRTableHeader& a_header,
	                                           std::span<AddressEntry> a_table)
	{
		VRTableEntriesResult result;
		const char* const begin = a_text.data();
		const char* const end = begin + a_text.size();
		const char* next = begin + std::min(a_header.entries_at, a_text.size());

		CsvCursor cursor{a_text};
		std::array<std::string, 2> fields;
		std::uint64_t previous_id = 0;
		for (std::size_t slot = 0; slot < a_table.size(); ++slot) {
			const std::uint64_t row = first_entry_row + slot;
			const auto fail = [&](VRTableStatus a_status, std::string a_field) {
				result.fault = {a_status, row, std::move(a_field)};
				return result;
			};
			if (next == end) {
				return fail(VRTableStatus::too_few_rows, {});
			}

			AddressEntry entry{};
			if (!read_plain_entry(next, end, entry)) {
				cursor.seek(static_cast<std::size_t>(next - begin));
				if (cursor.read_row(fields) < fields.size()) {
					return fail(VRTableStatus::short_entry_row, std::move(fields[0]));
				}
				const auto id = parse_decimal_u64(fields[0]);
				if (!id) {
					return fail(VRTableStatus::bad_id, std::move(fields[0]));
				}
				const auto offset = parse_hex_u32(fields[1]);
				if (!offset) {
					return fail(VRTableStatus::bad_offset, std::move(fields[1]));
				}
				entry = {*id, *offset};
				next = begin + cursor.position();
			}
			a_table[slot] = entry;
			result.ascending &= entry.id >= previous_id;
			previous_id = entry.id;
		}
		return result;
	}
} // namespace REL
