// The fatal report's body, fed a source path and a message: the first four bytes are the line,
// the rest is the path up to the first zero byte and the message after it. Whatever the path, the
// body must end with ": " and the message unchanged, after the line number.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "FuzzCheck.h"
#include "SKSE/Report.h"

using tcmwd::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	std::uint32_t line = 0;
	if (a_size >= sizeof(line)) {
		std::memcpy(&line, a_data, sizeof(line));
		a_data += sizeof(line);
		a_size -= sizeof(line);
	}
	const std::string_view rest{reinterpret_cast<const char*>(a_data), a_size};
	const auto split = rest.find('\0');
	const auto file = rest.substr(0, split);
	const auto message = split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1);

	const auto body = SKSE::detail::report_body(file, line, message);
	const auto tail = fmt::format("({}): {}", line, message);
	check(body.size() >= tail.size());
	check(std::string_view{body}.substr(body.size() - tail.size()) == tail);

	std::wstring wide;
	for (const char c : file) {
		wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
	}
	const auto caption = SKSE::detail::report_caption(wide);
	check(caption.size() <= wide.size());
	check(caption.find_first_of(L"\\/") == std::wstring::npos);
	return 0;
}
