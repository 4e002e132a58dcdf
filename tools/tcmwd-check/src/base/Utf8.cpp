#include "base/Utf8.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view replacement = "\xEF\xBF\xBD";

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
} // namespace tcmwd::check
