/*
 * Picks exe and prefix out of YAML text line by line, going by indentation instead of parsing YAML
 * in full. lutris_game_in tracks whether it is inside the game section and how far that section's
 * fields are indented; scalar turns the text after the colon into a plain value.
 */
#include "games/Lutris.h"

#include "base/TextFile.h"

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] std::size_t indent_of(std::string_view a_line) noexcept
		{
			// Only spaces count, since YAML allows no tabs in indentation.
			const auto first = a_line.find_first_not_of(' ');
			return first == std::string_view::npos ? a_line.size() : first;
		}

		// A scalar as YAML writes it: 'single' (with '' for a quote), "double" (with backslash
		// escapes), or plain up to a comment.
		[[nodiscard]] std::string scalar(std::string_view a_text)
		{
			a_text = trimmed(a_text);
			std::string out;
			if (a_text.starts_with('\'')) {
				for (std::size_t i = 1; i < a_text.size(); ++i) {
					if (a_text[i] == '\'') {
						// Two quotes in a row stand for one, so 'it''s' gives it's; a single one
						// ends the value, and what follows is ignored.
						if (i + 1 < a_text.size() && a_text[i + 1] == '\'') {
							out += '\'';
							++i;
							continue;
						}
						break;
					}
					out += a_text[i];
				}
				return out;
			}
			if (a_text.starts_with('"')) {
				for (std::size_t i = 1; i < a_text.size() && a_text[i] != '"'; ++i) {
					if (a_text[i] == '\\' && i + 1 < a_text.size()) {
						const char next = a_text[++i];
						out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
						continue;
					}
					out += a_text[i];
				}
				return out;
			}
			// A # starts a comment only after a space: a#b stays whole, a #b gives a.
			if (const auto comment = a_text.find(" #"); comment != std::string_view::npos) {
				a_text = trimmed(a_text.substr(0, comment));
			}
			return std::string{a_text};
		}
	} // namespace

	std::optional<LutrisGame> lutris_game_in(std::string_view a_yaml)
	{
		std::optional<std::string> exe;
		std::optional<std::string> prefix;
		bool inGame = false;
		std::size_t fieldIndent = 0;
		for (const auto line : text_lines(without_bom(a_yaml))) {
			const auto content = trimmed(line);
			if (content.empty() || content.starts_with('#')) {
				continue;
			}
			const auto indent = indent_of(line);
			if (indent == 0) {
				// Any unindented line ends the section unless it is game: itself.
				inGame = content == "game:";
				fieldIndent = 0;
				continue;
			}
			if (!inGame) {
				continue;
			}
			// The game section's own fields are its least indented lines; deeper ones belong to them.
			if (fieldIndent == 0) {
				fieldIndent = indent;
			}
			// With fields at indent 2, an exe at indent 4 belongs to a nested mapping and is not
			// taken for the game's.
			if (indent != fieldIndent) {
				continue;
			}
			// Split at the first colon only, so exe: Z:/g/x.exe keeps the drive's colon in the
			// value.
			const auto colon = content.find(':');
			if (colon == std::string_view::npos) {
				continue;
			}
			const auto key = content.substr(0, colon);
			const auto value = content.substr(colon + 1);
			if (key == "exe") {
				// When a key is repeated, the last one counts.
				exe = scalar(value);
			} else if (key == "prefix") {
				prefix = scalar(value);
			}
		}
		if (!exe || exe->empty()) {
			return std::nullopt;
		}
		if (prefix && prefix->empty()) {
			prefix.reset();
		}
		return LutrisGame{std::move(*exe), std::move(prefix)};
	}
} // namespace tcmwd::check
