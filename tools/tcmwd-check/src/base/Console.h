#pragma once

// The console the checker writes to. Started from Explorer or Mod Organizer 2, a console program
// gets a console of its own that closes the moment it ends: then it waits for Enter, so that the
// player can read the report.

#include <string_view>

namespace tcmwd::check
{
	enum class Stream : unsigned char
	{
		out,
		err,
	};

	// Writes UTF-8 text so that it reads correctly in a console of any code page, and as UTF-8
	// bytes to a file or a pipe. False when not all of it could be written (a full disk, a closed pipe).
	[[nodiscard]] bool write_text(Stream a_stream, std::string_view a_text);

	// Whether the checker is the only program on its console, so that the console closes with it.
	[[nodiscard]] bool console_is_own() noexcept;

	// Asks for Enter and reads one line of standard input; the end of input ends the wait as well.
	void wait_for_enter();

	inline constexpr std::string_view enter_prompt = "Press Enter to close";
} // namespace tcmwd::check
