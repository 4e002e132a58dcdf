#include "base/Utf8.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view replacement = "\xEF\xBF\xBD";
		constexpr char32_t control_pictures = 0x2400;
		constexpr char32_t delete_picture = 0x2421;

		// The length of the well-formed sequence at a_at, or 0.
		[[nodiscard]] std::size_t sequence_length(std::string_view a_text, std::size_t a_at) noexcept
		{
			const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(a_text[a_at + i]); };
			const auto lead = byte(0);
			std::size_t length = 0;
			unsigned char low = 0x80;
			unsigned char high = 0xBF;
			if (lead < 0x80) {
				return 1;
			}
			if (lead >= 0xC2 && lead <= 0xDF) {
				length = 2;
			} else if (lead >= 0xE0 && lead <= 0xEF) {
				length = 3;
				low = lead == 0xE0 ? 0xA0 : 0x80;
				high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
			} else if (lead >= 0xF0 && lead <= 0xF4) {
				length = 4;
				low = lead == 0xF0 ? 0x90 : 0x80;
				high = lead == 0xF4 ? 0x8F : 0xBF;
			} else {
				return 0;
			}
			if (a_at + length > a_text.size()) {
				return 0;
			}
			for (std::size_t i = 1; i < length; ++i) {
				const auto next = byte(i);
				const auto min = i == 1 ? low : 0x80;
				const auto max = i == 1 ? high : 0xBF;
				if (next < min || next > max) {
					return 0;
				}
			}
			return length;
		}

		// A control picture (U+2400 to U+2421) in UTF-8.
		void append_picture(std::string& a_out, char32_t a_code)
		{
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
			a_out.append(a_text.substr(a_at, a_length));
		}
	} // namespace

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
		std::string out;
		out.reserve(a_text.size());
		for (std::size_t at = 0; at < a_text.size();) {
			const auto length = sequence_length(a_text, at);
			append_visible(out, a_text, at, length, true);
			at += length == 0 ? 1 : length;
		}
		return out;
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
		out.whole = at == a_text.size();
		return out;
	}
} // namespace tcmwd::check
