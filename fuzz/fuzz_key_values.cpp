// Steam's key-values text, fed any bytes as libraryfolders.vdf or an application manifest: the
// reader must end on every input, however deep or unclosed its blocks, and what it finds must be
// text the file holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "games/KeyValues.h"
#include "games/Steam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	const std::string_view text{reinterpret_cast<const char*>(a_data), a_size};
	static_cast<void>(tcmwd::check::parse_key_values(text));
	for (const auto& folder : tcmwd::check::library_folders_in(text)) {
		if (folder.size() > text.size()) {
			std::abort();
		}
	}
	if (tcmwd::check::install_dir_in(text).size() > text.size()) {
		std::abort();
	}
	return 0;
}
