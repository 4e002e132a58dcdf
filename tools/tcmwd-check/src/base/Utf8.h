#pragma once

// Texts from a log are bytes the game wrote: names of clips and events from the game's files, in
// whatever encoding their author used; names from disk are whatever the file system holds. What the
// checker shows is UTF-8, and what it shows in a terminal cannot move the cursor, change colours or
// set a title.

#include <cstddef>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	// a_text with each byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
	[[nodiscard]] std::string valid_utf8(std::string_view a_text);

	// a_text as valid_utf8 makes it, with each control character but tab and line feed shown by a
	// visible stand-in: C0 and DEL as their control pictures (U+2400 to U+241F, U+2421: NUL is "␀",
	// ESC "␛", CR "␍"), C1 (U+0080 to U+009F) as U+FFFD. The checker ends its lines with LF alone
	// (a Windows console takes them as they are), so a CR is always the text's own.
	// Characters that change how the text around them is ordered or that show nothing (the Unicode
	// properties Bidi_Control and Default_Ignorable_Code_Point, and the line and paragraph separators
	// U+2028 and U+2029) are shown as their code point, "<U+202E>": a name cannot reverse the words
	// after it, and two names that differ only by an invisible character look different.
	[[nodiscard]] std::string visible_text(std::string_view a_text);

	// A text from outside (a name from disk, a value from a Steam file, a field of a log) as it is put
	// into one line: visible_text's form with line feeds shown as well ("␊"), so that only the line's
	// own end ends it.
	[[nodiscard]] std::string visible_field(std::string_view a_text);

	// Whether a character is one that visible_text shows as "<U+XXXX>".
	[[nodiscard]] bool is_shown_as_code_point(char32_t a_code) noexcept;

	// The first a_count characters of a_text in the visible form, line feeds shown as well (an
	// invalid byte counts as one character).
	struct TextStart
	{
		std::string text;
		bool whole{true}; // a_text had no more characters
	};
	[[nodiscard]] TextStart visible_start(std::string_view a_text, std::size_t a_count);
} // namespace tcmwd::check
