#pragma once

// Texts from a log are bytes the game wrote: names of clips and events from the game's files, in
// whatever encoding their author used. What the checker shows is UTF-8.

#include <string>
#include <string_view>

namespace tcmwd::check
{
	// a_text with each byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
	[[nodiscard]] std::string valid_utf8(std::string_view a_text);
} // namespace tcmwd::check
