#include "base/JsonText.h"

#include <cstdint>

#include <fmt/format.h>

#include "base/Utf8.h"

namespace tcmwd::check
{
	std::string dump_json(const nlohmann::ordered_json& a_json, JsonForm a_form)
	{
		// The dump escapes C0 itself. DEL, C1 (C2 80 to C2 9F) and the characters the text output shows
		// as "<U+XXXX>" occur only within strings; the dump is valid UTF-8, so a byte from C2 up is
		// always a lead byte there.
		const auto dumped = a_json.dump(a_form == JsonForm::indented ? 2 : -1, ' ', false,
		                                nlohmann::ordered_json::error_handler_t::replace);
		std::string out;
		out.reserve(dumped.size() + 1);
		for (std::size_t at = 0; at < dumped.size(); ++at) {
			const auto byte = static_cast<unsigned char>(dumped[at]);
			const auto next = at + 1 < dumped.size() ? static_cast<unsigned char>(dumped[at + 1]) : 0U;
			if (byte == 0x7F) {
				out += "\\u007f";
			} else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
				out += fmt::format("\\u{:04x}", next);
				++at;
			} else if (byte >= 0xC2) {
				const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
				char32_t code = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
				for (std::size_t i = 1; i < length && at + i < dumped.size(); ++i) {
					code = (code << 6) | (static_cast<unsigned char>(dumped[at + i]) & 0x3F);
				}
				if (is_shown_as_code_point(code)) {
					if (code > 0xFFFF) {
						const auto above = static_cast<std::uint32_t>(code) - 0x10000;
						out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (above >> 10), 0xDC00 + (above & 0x3FF));
					} else {
						out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(code));
					}
				} else {
					out.append(dumped, at, length);
				}
				at += length - 1;
			} else {
				out += static_cast<char>(byte);
			}
		}
		out += '\n';
		return out;
	}
} // namespace tcmwd::check
