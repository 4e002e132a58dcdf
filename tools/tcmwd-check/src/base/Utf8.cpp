/*
 * Walks a byte string one UTF-8 sequence at a time and rebuilds it, either merely repaired or in a
 * form that also shows control and invisible characters. Each walk asks sequence_length how many
 * bytes the next character takes; 0 marks an invalid byte, and the walk then steps over that
 * single byte, so it moves forward on any input. The visible forms share append_visible, which
 * picks between a plain copy, a control picture, U+FFFD and the code point in words. No state is
 * kept between calls.
 */
#include "base/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view replacement = "\xEF\xBF\xBD";
		// The pictures stand in the order of the controls, so ESC (0x1B) is 0x2400 + 0x1B =
		// U+241B. DEL (0x7F) lies outside that row and needs a constant of its own.
		constexpr char32_t control_pictures = 0x2400;
		constexpr char32_t delete_picture = 0x2421;

		// The length of the well-formed sequence at a_at, or 0.
		[[nodiscard]] std::size_t sequence_length(std::string_view a_text, std::size_t a_at) noexcept
		{
			// Without the cast, bytes from 0x80 up would be negative where char is signed, and the
			// range tests below would fail.
			const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(a_text[a_at + i]); };
			const auto lead = byte(0);
			std::size_t length = 0;
			unsigned char low = 0x80;
			unsigned char high = 0xBF;
			if (lead < 0x80) {
				return 1;
			}
			// C0 and C1 could only start an overlong form of an ASCII character, so leads of two
			// bytes begin at C2.
			if (lead >= 0xC2 && lead <= 0xDF) {
				length = 2;
			} else if (lead >= 0xE0 && lead <= 0xEF) {
				length = 3;
				// E0 with a second byte below A0 would spell a value under U+0800 in too many
				// bytes: E0 9F BF is refused, E0 A0 80 (U+0800) is the first one taken.
				low = lead == 0xE0 ? 0xA0 : 0x80;
				high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
			} else if (lead >= 0xF0 && lead <= 0xF4) {
				length = 4;
				// F0 starts at 90 because U+10000 is the first value that needs four bytes; F4
				// ends at 8F because F4 90 80 80 would be U+110000, past the last code point.
				low = lead == 0xF0 ? 0x90 : 0x80;
				high = lead == 0xF4 ? 0x8F : 0xBF;
			} else {
				return 0;
			}
			// A sequence cut off by the end of the text is invalid. Its bytes are then replaced
			// one by one: a final E2 82 becomes two U+FFFD.
			if (a_at + length > a_text.size()) {
				return 0;
			}
			for (std::size_t i = 1; i < length; ++i) {
				const auto next = byte(i);
				// Only the second byte has a range narrowed by the lead; later ones are plain
				// continuation bytes.
				const auto min = i == 1 ? low : 0x80;
				const auto max = i == 1 ? high : 0xBF;
				if (next < min || next > max) {
					return 0;
				}
			}
			return length;
		}

		// Default_Ignorable_Code_Point (which holds every Bidi_Control character), and U+2028, U+2029.
		constexpr std::array<std::pair<char32_t, char32_t>, 17> shown_as_code_point{{
		    {0x00AD, 0x00AD},
		    {0x034F, 0x034F},
		    {0x061C, 0x061C},
		    {0x115F, 0x1160},
		    {0x17B4, 0x17B5},
		    {0x180B, 0x180F},
		    {0x200B, 0x200F},
		    {0x2028, 0x202E},
		    {0x2060, 0x206F},
		    {0x3164, 0x3164},
		    {0xFE00, 0xFE0F},
		    {0xFEFF, 0xFEFF},
		    {0xFFA0, 0xFFA0},
		    {0xFFF0, 0xFFF8},
		    {0x1BCA0, 0x1BCA3},
		    {0x1D173, 0x1D17A},
		    {0xE0000, 0xE0FFF},
		}};
		// The binary search in is_shown_as_code_point needs the ranges in ascending order, so a
		// range put in the wrong place stops the build.
		static_assert(std::is_sorted(shown_as_code_point.begin(), shown_as_code_point.end()));

		// The code point of the well-formed sequence of a_length bytes at a_at.
		[[nodiscard]] char32_t code_point(std::string_view a_text, std::size_t a_at, std::size_t a_length) noexcept
		{
			const auto byte = [&](std::size_t i) {
				return static_cast<char32_t>(static_cast<unsigned char>(a_text[a_at + i]));
			};
			// The masks drop the marker bits of each byte: E2 80 AE gives 0x2000 | 0 | 0x2E =
			// U+202E. A length of 0 must not get here, as it would be read as four bytes.
			switch (a_length) {
			case 1:
				return byte(0);
			case 2:
				return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
			case 3:
				return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
			default:
				return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
			}
		}

		// A control picture (U+2400 to U+2421) in UTF-8.
		void append_picture(std::string& a_out, char32_t a_code)
		{
			// The fixed three-byte form is enough for this range: U+241B becomes E2 90 9B.
			a_out += static_cast<char>(0xE0 | (a_code >> 12));
			a_out += static_cast<char>(0x80 | ((a_code >> 6) & 0x3F));
			a_out += static_cast<char>(0x80 | (a_code & 0x3F));
		}

		// Appends the character of a_length bytes at a_at (0: an invalid byte) in the visible form.
		void append_visible(std::string& a_out, std::string_view a_text, std::size_t a_at, std::size_t a_length,
		                    bool a_keepLineFeeds)
		{
			if (a_length == 0) {
				a_out += replacement;
				return;
			}
			const auto byte = static_cast<unsigned char>(a_text[a_at]);
			if (a_length == 1 && (byte < 0x20 || byte == 0x7F)) {
				if (byte == '\t' || (a_keepLineFeeds && byte == '\n')) {
					a_out += static_cast<char>(byte);
				} else {
					append_picture(a_out, byte == 0x7F ? delete_picture : control_pictures + byte);
				}
				return;
			}
			// U+0080 to U+009F are C2 80 to C2 9F.
			if (a_length == 2 && byte == 0xC2 && static_cast<unsigned char>(a_text[a_at + 1]) < 0xA0) {
				a_out += replacement;
				return;
			}
			// Single bytes need no look-up, since the first range in the table starts at U+00AD.
			if (a_length >= 2) {
				const auto code = code_point(a_text, a_at, a_length);
				if (is_shown_as_code_point(code)) {
					a_out += fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(code));
					return;
				}
			}
			a_out.append(a_text.substr(a_at, a_length));
		}

		[[nodiscard]] std::string visible(std::string_view a_text, bool a_keepLineFeeds)
		{
			std::string out;
			out.reserve(a_text.size());
			for (std::size_t at = 0; at < a_text.size();) {
				const auto length = sequence_length(a_text, at);
				append_visible(out, a_text, at, length, a_keepLineFeeds);
				at += length == 0 ? 1 : length;
			}
			return out;
		}
	} // namespace

	bool is_shown_as_code_point(char32_t a_code) noexcept
	{
		// The last range that starts at or before a_code.
		const auto after =
		    std::upper_bound(shown_as_code_point.begin(), shown_as_code_point.end(), a_code,
		                     [](char32_t a_value, const auto& a_range) { return a_value < a_range.first; });
		// U+200D finds the range 200B to 200F and lies in it; U+2010 finds the same range but is
		// past its end. A code below U+00AD gives begin(), which has no predecessor, so that is
		// tested first.
		return after != shown_as_code_point.begin() && a_code <= std::prev(after)->second;
	}

	std::string valid_utf8(std::string_view a_text)
	{
		std::string out;
		out.reserve(a_text.size());
		for (std::size_t at = 0; at < a_text.size();) {
			const auto length = sequence_length(a_text, at);
			if (length == 0) {
				out += replacement;
				++at;
			} else {
				out.append(a_text.substr(at, length));
				at += length;
			}
		}
		return out;
	}

	std::string visible_text(std::string_view a_text)
	{
		return visible(a_text, true);
	}

	std::string visible_field(std::string_view a_text)
	{
		return visible(a_text, false);
	}

	TextStart visible_start(std::string_view a_text, std::size_t a_count)
	{
		TextStart out;
		std::size_t at = 0;
		for (std::size_t count = 0; at < a_text.size() && count < a_count; ++count) {
			const auto length = sequence_length(a_text, at);
			append_visible(out.text, a_text, at, length, false);
			at += length == 0 ? 1 : length;
		}
		// True as well when a_count is exactly the number of characters. With a_count 0 it is true
		// only for an empty text.
		out.whole = at == a_text.size();
		return out;
	}
} // namespace tcmwd::check
