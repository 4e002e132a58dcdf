#pragma once

// Whether a file is a log of the plugin's form, known by its first line alone: a log dropped onto
// the checker may be named anything (forums ask for .txt), and may have been saved again as UTF-16
// with its byte order mark (Notepad's "Unicode") or as UTF-8 with one.

#include <cstddef>
#include <string_view>

namespace tcmwd::check
{
	// No more of a file is read to tell.
	inline constexpr std::size_t log_sniff_size = 4096;

	// Whether a_start, the first bytes of a file, begins with a line in the log's form:
	// "[YYYY-MM-DD HH:MM:SS.mmm] [level] [thread]".
	[[nodiscard]] bool starts_as_log(std::string_view a_start);
} // namespace tcmwd::check
