/*
 * Writes text to the standard streams and waits for a line of input, with stdio doing the
 * buffering.
 */
#include "base/Console.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace tcmwd::check
{
	bool write_text(Stream a_stream, std::string_view a_text)
	{
		auto* file = a_stream == Stream::out ? stdout : stderr;
		const auto written = std::fwrite(a_text.data(), 1, a_text.size(), file);
		// The flush comes first: fwrite may only have filled the buffer, so a full disk can show
		// here.
		return std::fflush(file) == 0 && written == a_text.size() && !std::ferror(file);
	}

	// A terminal outlives the programs it runs.
	bool console_is_own() noexcept
	{
		return false;
	}

	void wait_for_enter()
	{
		static_cast<void>(write_text(Stream::out, std::string{enter_prompt} + "\n"));
		std::string line;
		std::getline(std::cin, line);
	}
} // namespace tcmwd::check
