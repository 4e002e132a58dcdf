/*
 * Decodes the text of ModOrganizer.ini into the few settings the program uses.
 * mod_organizer_settings_in follows the current section line by line and hands the text after "="
 * to ini_value, which undoes quotes, escapes and the byte array wrapper. with_base_dir is a
 * separate, later step for the caller, since the base folder may stand after the settings that
 * refer to it.
 */
#include "managers/ModOrganizerIni.h"

#include "base/Files.h"
#include "base/TextFile.h"

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] int hex_digit(char a_char) noexcept
		{
			if (a_char >= '0' && a_char <= '9') {
				return a_char - '0';
			}
			if (a_char >= 'a' && a_char <= 'f') {
				return a_char - 'a' + 10;
			}
			if (a_char >= 'A' && a_char <= 'F') {
				return a_char - 'A' + 10;
			}
			return -1;
		}

		// Writes a_code as UTF-8. The caller reads at most four hex digits, so three bytes are
		// enough. Zero and surrogate values become the replacement character U+FFFD. For example,
		// 0xE9 becomes the bytes C3 A9.
		void append_code_point(std::string& a_out, std::uint32_t a_code)
		{
			if (a_code == 0 || (a_code >= 0xD800 && a_code <= 0xDFFF)) {
				a_out += "\xEF\xBF\xBD";
			} else if (a_code < 0x80) {
				a_out += static_cast<char>(a_code);
			} else if (a_code < 0x800) {
				a_out += static_cast<char>(0xC0 | (a_code >> 6));
				a_out += static_cast<char>(0x80 | (a_code & 0x3F));
			} else {
				a_out += static_cast<char>(0xE0 | (a_code >> 12));
				a_out += static_cast<char>(0x80 | ((a_code >> 6) & 0x3F));
				a_out += static_cast<char>(0x80 | (a_code & 0x3F));
			}
		}

		// One escape after a backslash at a_text[a_at]; returns where the text goes on.
		std::size_t unescape(std::string_view a_text, std::size_t a_at, std::string& a_out)
		{
			// A backslash at the very end has nothing to escape and is kept.
			if (a_at + 1 >= a_text.size()) {
				a_out += '\\';
				return a_text.size();
			}
			const char next = a_text[a_at + 1];
			switch (next) {
			case '\\':
			case '"':
			case '\'':
				a_out += next;
				return a_at + 2;
			case 't':
				a_out += '\t';
				return a_at + 2;
			case 'n':
				a_out += '\n';
				return a_at + 2;
			case 'r':
				a_out += '\r';
				return a_at + 2;
			case 'x': {
				std::uint32_t code = 0;
				std::size_t end = a_at + 2;
				// Takes up to four digits and stops at the first other character: "\xe9t" gives
				// 0xE9, and the "t" is read as plain text.
				for (; end < a_text.size() && end < a_at + 6 && hex_digit(a_text[end]) >= 0; ++end) {
					code = code * 16 + static_cast<std::uint32_t>(hex_digit(a_text[end]));
				}
				// With no digit after it, "\x" is no escape: the backslash is kept below and the
				// "x" is read next as an ordinary character.
				if (end == a_at + 2) {
					break;
				}
				append_code_point(a_out, code);
				return end;
			}
			default:
				break;
			}
			// A backslash that escapes nothing is kept: an installer's C:\Games stays as written.
			a_out += '\\';
			return a_at + 1;
		}
	} // namespace

	std::string ini_value(std::string_view a_written)
	{
		const auto text = trimmed(a_written);
		std::string out;
		bool quoted = false;
		for (std::size_t i = 0; i < text.size();) {
			const char c = text[i];
			if (c == '"') {
				quoted = !quoted;
				++i;
			} else if (c == '\\') {
				i = unescape(text, i, out);
			} else if (c == ';' && !quoted) {
				// Outside quotes a semicolon starts a comment; inside them it belongs to the
				// value.
				break;
			} else {
				out += c;
				++i;
			}
		}
		std::string_view value = out;
		if (!quoted) {
			value = trimmed(value);
		}
		constexpr std::string_view byte_array = "@ByteArray(";
		if (value.starts_with(byte_array) && value.ends_with(')')) {
			// "@ByteArray(Default)" has 19 characters, 11 of them the opening, so 7 remain:
			// "Default". The opening does not end in ")", so a value passing both tests has at
			// least 12 and the length cannot go below zero.
			value = value.substr(byte_array.size(), value.size() - byte_array.size() - 1);
		}
		return std::string{value};
	}

	ModOrganizerSettings mod_organizer_settings_in(std::string_view a_ini)
	{
		ModOrganizerSettings settings;
		std::string_view section;
		for (const auto line : text_lines(without_bom(a_ini))) {
			const auto content = trimmed(line);
			if (content.empty() || content.starts_with(';') || content.starts_with('#')) {
				continue;
			}
			if (content.starts_with('[') && content.ends_with(']')) {
				section = content.substr(1, content.size() - 2);
				continue;
			}
			// The first "=" divides the line, so a value may itself contain more of them.
			const auto equals = content.find('=');
			if (equals == std::string_view::npos) {
				continue;
			}
			const auto key = trimmed(content.substr(0, equals));
			const auto value = content.substr(equals + 1);
			// A key that comes twice keeps its last value. A key with nothing after "=" is set to
			// an empty string, which differs from absent.
			const auto set = [&](std::optional<std::string>& a_field) { a_field = ini_value(value); };
			// Section names match in any letter case, the keys only as written.
			if (same_ignoring_case(section, "General")) {
				if (key == "gamePath") {
					set(settings.game_path);
				} else if (key == "selected_profile") {
					set(settings.selected_profile);
				}
			} else if (same_ignoring_case(section, "Settings")) {
				if (key == "base_directory") {
					set(settings.base_directory);
				} else if (key == "mod_directory") {
					set(settings.mod_directory);
				} else if (key == "profiles_directory") {
					set(settings.profiles_directory);
				} else if (key == "overwrite_directory") {
					set(settings.overwrite_directory);
				}
			}
		}
		return settings;
	}

	std::optional<std::string> with_base_dir(const std::optional<std::string>& a_setting, std::string_view a_base)
	{
		if (!a_setting || a_setting->empty()) {
			return std::nullopt;
		}
		std::string value = *a_setting;
		constexpr std::string_view base_dir = "%BASE_DIR%";
		if (value.size() >= base_dir.size() && same_ignoring_case(value.substr(0, base_dir.size()), base_dir)) {
			// "%BASE_DIR%/mods" with the base "D:/MO2" becomes "D:/MO2/mods".
			value = std::string{a_base} + value.substr(base_dir.size());
		}
		// Stops at three characters so that a drive's root such as "D:\" keeps its separator; "D:"
		// alone would mean the current folder on that drive.
		while (value.size() > 3 && (value.ends_with('/') || value.ends_with('\\'))) {
			value.pop_back();
		}
		return value;
	}
} // namespace tcmwd::check
