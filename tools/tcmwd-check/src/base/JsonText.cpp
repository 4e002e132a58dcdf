#include "base/JsonText.h"

#include <fmt/format.h>

namespace tcmwd::check
{
	std::string dump_json(const nlohmann::ordered_json& a_json)
	{
		// The dump escapes C0 itself. DEL and C1 (C2 80 to C2 9F: the dump is valid UTF-8, so C2 is
		// always a lead byte there) occur only within strings.
		const auto dumped = a_json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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
			} else {
				out += static_cast<char>(byte);
			}
		}
		out += '\n';
		return out;
	}
} // namespace tcmwd::check
