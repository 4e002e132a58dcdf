/*
 * Looks names up without regard to ASCII case and converts between native paths and UTF-8.
 * sequence_length is the shared validator: is_valid_utf8 and the Windows path_from_utf8 step
 * through text by the length it returns and stop at 0. The Windows branch translates UTF-16 by
 * hand, while the other branch passes bytes through unchanged. The lookup uses both halves,
 * turning each component into a path and each folder entry back into text.
 */
#include "base/Files.h"

#include "REL/GameNames.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <type_traits>

namespace tcmwd::check
{
	namespace
	{
		// Independent of the locale and limited to A-Z, so bytes of multi-byte UTF-8 sequences
		// pass unchanged and accented letters still differ by case.
		[[nodiscard]] char fold(char a_c) noexcept
		{
			return a_c >= 'A' && a_c <= 'Z' ? static_cast<char>(a_c - 'A' + 'a') : a_c;
		}

		// The length of the UTF-8 sequence at the start of a_text, or 0 when it is not valid there.
		[[nodiscard]] std::size_t sequence_length(std::string_view a_text) noexcept
		{
			// Reads the first byte unchecked, so a_text must not be empty; the callers loop while
			// text remains.
			const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(a_text[i]); };
			const auto lead = byte(0);
			if (lead < 0x80) {
				return 1;
			}
			std::size_t length = 0;
			// The smallest code that needs this length. C0 80 decodes to 0, below the 0x80 of a
			// two-byte form, and is rejected as overlong.
			std::uint32_t minimum = 0;
			std::uint32_t code = 0;
			if ((lead & 0xE0) == 0xC0) {
				length = 2;
				minimum = 0x80;
				code = lead & 0x1Fu;
			} else if ((lead & 0xF0) == 0xE0) {
				length = 3;
				minimum = 0x800;
				code = lead & 0x0Fu;
			} else if ((lead & 0xF8) == 0xF0) {
				length = 4;
				minimum = 0x10000;
				code = lead & 0x07u;
			} else {
				// A continuation byte (80 to BF) or F8 and above cannot begin a sequence.
				return 0;
			}
			if (a_text.size() < length) {
				return 0;
			}
			for (std::size_t i = 1; i < length; ++i) {
				if ((byte(i) & 0xC0) != 0x80) {
					return 0;
				}
				code = (code << 6) | (byte(i) & 0x3Fu);
			}
			if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
				return 0;
			}
			return length;
		}

#ifdef _WIN32
		// Splits the code into six-bit groups behind a lead byte that tells the length: U+00E9
		// becomes C3 A9.
		void append_utf8(std::string& a_out, std::uint32_t a_code)
		{
			if (a_code < 0x80) {
				a_out.push_back(static_cast<char>(a_code));
			} else if (a_code < 0x800) {
				a_out.push_back(static_cast<char>(0xC0 | (a_code >> 6)));
				a_out.push_back(static_cast<char>(0x80 | (a_code & 0x3F)));
			} else if (a_code < 0x10000) {
				a_out.push_back(static_cast<char>(0xE0 | (a_code >> 12)));
				a_out.push_back(static_cast<char>(0x80 | ((a_code >> 6) & 0x3F)));
				a_out.push_back(static_cast<char>(0x80 | (a_code & 0x3F)));
			} else {
				a_out.push_back(static_cast<char>(0xF0 | (a_code >> 18)));
				a_out.push_back(static_cast<char>(0x80 | ((a_code >> 12) & 0x3F)));
				a_out.push_back(static_cast<char>(0x80 | ((a_code >> 6) & 0x3F)));
				a_out.push_back(static_cast<char>(0x80 | (a_code & 0x3F)));
			}
		}

		[[nodiscard]] bool is_high(wchar_t a_unit) noexcept
		{
			return a_unit >= 0xD800 && a_unit <= 0xDBFF;
		}

		[[nodiscard]] bool is_low(wchar_t a_unit) noexcept
		{
			return a_unit >= 0xDC00 && a_unit <= 0xDFFF;
		}
#endif

		// The name of a folder entry, compared as UTF-8 text.
		[[nodiscard]] std::string entry_name(const std::filesystem::directory_entry& a_entry)
		{
			return utf8(a_entry.path().filename());
		}
	} // namespace

	bool is_plain_folder_name(std::string_view a_name) noexcept
	{
		// Both separators and the colon are refused on every platform, as is an embedded NUL,
		// which would end the name early in a system call.
		return !a_name.empty() && a_name != "." && a_name != ".." &&
		       a_name.find_first_of("/\\:") == std::string_view::npos && a_name.find('\0') == std::string_view::npos;
	}

	std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path& a_folder,
	                                                        std::string_view a_relative)
	{
		std::error_code error;
		auto current = a_folder;
		// Goes down one component at a time, so each level may differ in case from the request. An
		// empty a_relative returns a_folder itself without checking that it exists.
		while (!a_relative.empty()) {
			const auto slash = a_relative.find('/');
			const auto component = a_relative.substr(0, slash);
			a_relative = slash == std::string_view::npos ? std::string_view{} : a_relative.substr(slash + 1);
			if (component.empty()) {
				// Doubled, leading and trailing slashes are skipped: "Data//SKSE/" is walked as
				// "Data", then "SKSE".
				continue;
			}
			const auto name = path_from_utf8(component);
			if (!name) {
				return std::nullopt;
			}
			const auto exact = current / *name;
			// Tried before listing the folder: it prefers the exact spelling and avoids a scan
			// when that exists.
			if (std::filesystem::exists(exact, error)) {
				current = exact;
				continue;
			}
			std::optional<std::filesystem::path> found;
			// Takes the first match in the file system's order. An error ends the scan, and with
			// nothing found the result is absent.
			for (std::filesystem::directory_iterator it{current, error}, end; !error && it != end;
			     it.increment(error)) {
				if (same_ignoring_case(entry_name(*it), component)) {
					found = it->path();
					break;
				}
			}
			if (!found) {
				return std::nullopt;
			}
			current = *found;
		}
		return current;
	}

	bool same_ignoring_case(std::string_view a_lhs, std::string_view a_rhs) noexcept
	{
		// The sizes must be compared first, because this form of std::equal reads as many
		// characters from a_rhs as a_lhs has.
		return a_lhs.size() == a_rhs.size() &&
		       std::equal(a_lhs.begin(), a_lhs.end(), a_rhs.begin(), [](char l, char r) { return fold(l) == fold(r); });
	}

	bool is_game_executable_name(std::string_view a_name) noexcept
	{
		return std::any_of(REL::game::executables.begin(), REL::game::executables.end(),
		                   [&](std::string_view a_game) { return same_ignoring_case(a_name, a_game); });
	}

	bool is_valid_utf8(std::string_view a_text) noexcept
	{
		while (!a_text.empty()) {
			const auto length = sequence_length(a_text);
			if (length == 0) {
				return false;
			}
			a_text.remove_prefix(length);
		}
		return true;
	}

#ifdef _WIN32
	std::string utf8(const std::filesystem::path& a_path)
	{
		const auto& units = a_path.native();
		std::string out;
		out.reserve(units.size());
		for (std::size_t i = 0; i < units.size(); ++i) {
			const auto unit = units[i];
			// A pair gives one code: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
			// extra ++i consumes the low half; the bounds test covers a high half at the very end.
			if (is_high(unit) && i + 1 < units.size() && is_low(units[i + 1])) {
				const auto low = units[++i];
				append_utf8(out, 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
				                     (static_cast<std::uint32_t>(low) - 0xDC00));
			} else if (is_high(unit) || is_low(unit)) {
				append_utf8(out, 0xFFFD);
			} else {
				append_utf8(out, static_cast<std::uint32_t>(unit));
			}
		}
		return out;
	}

	std::optional<std::filesystem::path> path_from_utf8(std::string_view a_text)
	{
		std::wstring units;
		units.reserve(a_text.size());
		while (!a_text.empty()) {
			const auto length = sequence_length(a_text);
			if (length == 0) {
				return std::nullopt;
			}
			std::uint32_t code = static_cast<unsigned char>(a_text[0]);
			if (length > 1) {
				// Strips the length bits from the lead byte: the mask is 1F for length 2, 0F for 3
				// and 07 for 4. The sequence is already validated, so the trailing bytes need no
				// check.
				code &= 0xFFu >> (length + 1);
				for (std::size_t i = 1; i < length; ++i) {
					code = (code << 6) | (static_cast<unsigned char>(a_text[i]) & 0x3Fu);
				}
			}
			if (code >= 0x10000) {
				// The reverse of the pairing in utf8: U+1F600 leaves 0xF600, whose upper ten bits
				// give D83D and lower ten DE00.
				code -= 0x10000;
				units.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
				units.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
			} else {
				units.push_back(static_cast<wchar_t>(code));
			}
			a_text.remove_prefix(length);
		}
		return std::filesystem::path{std::move(units)};
	}

	bool is_valid_text(const std::filesystem::path& a_path)
	{
		const auto& units = a_path.native();
		for (std::size_t i = 0; i < units.size(); ++i) {
			// Steps over both halves of a pair; a half met alone makes the name invalid, the same
			// case that utf8 replaces with U+FFFD.
			if (is_high(units[i]) && i + 1 < units.size() && is_low(units[i + 1])) {
				++i;
			} else if (is_high(units[i]) || is_low(units[i])) {
				return false;
			}
		}
		return true;
	}
#else
	std::string utf8(const std::filesystem::path& a_path)
	{
		return a_path.native();
	}

	std::optional<std::filesystem::path> path_from_utf8(std::string_view a_text)
	{
		// No validation here, so a name that is not UTF-8 still reaches its file.
		return std::filesystem::path{std::string{a_text}};
	}

	bool is_valid_text(const std::filesystem::path& a_path)
	{
		return is_valid_utf8(a_path.native());
	}
#endif

	std::string raw_hex(const std::filesystem::path& a_path)
	{
		constexpr std::string_view digits = "0123456789abcdef";
		using Unit = std::filesystem::path::value_type;
		using Unsigned = std::make_unsigned_t<Unit>;
		std::string out;
		for (const auto unit : a_path.native()) {
			const auto value = static_cast<std::uint32_t>(static_cast<Unsigned>(unit));
			// Highest digit first, with leading zeros kept: a one-byte unit E9 gives "e9", a
			// two-byte unit 00E9 gives "00e9".
			for (int shift = static_cast<int>(sizeof(Unit)) * 8 - 4; shift >= 0; shift -= 4) {
				out.push_back(digits[(value >> shift) & 0xFu]);
			}
		}
		return out;
	}
} // namespace tcmwd::check
