// ProductVersion parsing, fed the text of a version resource: the input's bytes are read as
// UTF-16 code units, little-endian, as the resource stores them. A version that parses must print
// and pack without a fault, and its text form must parse back to the same version; each part as
// written must read alone as the version's part.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "REL/Version.h"

using tcmwd::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	std::wstring text;
	text.reserve(a_size / 2);
	for (std::size_t i = 0; i + 1 < a_size; i += 2) {
		text.push_back(static_cast<wchar_t>(a_data[i] | (a_data[i + 1] << 8)));
	}

	const auto version = REL::parse_product_version(text);
	const auto parts = REL::product_version_parts(text);
	check(parts.has_value() == version.has_value());
	if (!version) {
		return 0;
	}
	// Each part as written reads alone as the version's part.
	for (std::size_t i = 0; i < parts->count; ++i) {
		const auto& part = parts->parts[i];
		check(part.read == (*version)[i]);
		const auto alone = REL::parse_product_version(part.written);
		check(alone.has_value() && (*alone)[0] == part.read);
	}
	const auto printed = version->to_wstring(L".");
	const auto again = REL::parse_product_version(printed);
	check(again.has_value() && *again == *version);
	check(REL::Version::unpack(version->pack()).pack() == version->pack());
	static_cast<void>(REL::runtime_of(*version));
	return 0;
}
