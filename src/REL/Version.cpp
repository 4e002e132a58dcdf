#include "REL/Version.h"

#include <cwctype>

namespace REL
{
	namespace
	{
		template <class Char>
		std::basic_string<Char> join(const Version& a_version, std::basic_string_view<Char> a_separator)
		{
			std::basic_string<Char> result;
			for (std::size_t i = 0; i < 4; ++i) {
				for (const char c : std::to_string(a_version[i])) {
					result.push_back(static_cast<Char>(c));
				}
				result.append(a_separator);
			}
			result.erase(result.size() - a_separator.size());
			return result;
		}

		// strtol-like: leading white space, an optional sign, then decimal digits. Absent when no digit follows.
		std::optional<Version::value_type> read_part(std::wstring_view a_piece)
		{
			std::size_t i = 0;
			while (i < a_piece.size() && std::iswspace(a_piece[i])) {
				++i;
			}
			bool negative = false;
			if (i < a_piece.size() && (a_piece[i] == L'+' || a_piece[i] == L'-')) {
				negative = a_piece[i] == L'-';
				++i;
			}
			if (i >= a_piece.size() || a_piece[i] < L'0' || a_piece[i] > L'9') {
				return std::nullopt;
			}
			std::uint64_t value = 0;
			for (; i < a_piece.size() && a_piece[i] >= L'0' && a_piece[i] <= L'9'; ++i) {
				value = value * 10 + static_cast<std::uint64_t>(a_piece[i] - L'0'); // wraps; only the low bits count
			}
			if (negative) {
				value = 0 - value;
			}
			return static_cast<Version::value_type>(value & 0xFFFF);
		}
	} // namespace

	std::string Version::to_string(std::string_view a_separator) const
	{
		return join<char>(*this, a_separator);
	}

	std::wstring Version::to_wstring(std::wstring_view a_separator) const
	{
		return join<wchar_t>(*this, a_separator);
	}

	std::optional<Version> parse_product_version(std::wstring_view a_text)
	{
		// Pieces as a line reader splits them: an empty text has none, and a '.' at the very end
		// starts no further piece; an empty piece between two points holds no number.
		std::array<Version::value_type, 4> parts{};
		std::size_t start = 0;
		for (std::size_t index = 0; index < parts.size() && start < a_text.size(); ++index) {
			const auto dot = a_text.find(L'.', start);
			const auto end = dot == std::wstring_view::npos ? a_text.size() : dot;
			const auto part = read_part(a_text.substr(start, end - start));
			if (!part) {
				return std::nullopt;
			}
			parts[index] = *part;
			start = end + 1;
		}
		return Version{parts[0], parts[1], parts[2], parts[3]};
	}
} // namespace REL
