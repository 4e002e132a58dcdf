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
		std::optional<ProductVersionPart> read_part(std::wstring_view a_piece)
		{
			constexpr std::uint64_t largest = 0xFFFF;
			std::size_t i = 0;
			while (i < a_piece.size() && std::iswspace(a_piece[i])) {
				++i;
			}
			const auto first = i;
			bool negative = false;
			if (i < a_piece.size() && (a_piece[i] == L'+' || a_piece[i] == L'-')) {
				negative = a_piece[i] == L'-';
				++i;
			}
			if (i >= a_piece.size() || a_piece[i] < L'0' || a_piece[i] > L'9') {
				return std::nullopt;
			}
			std::uint64_t value = 0;
			bool large = false;
			for (; i < a_piece.size() && a_piece[i] >= L'0' && a_piece[i] <= L'9'; ++i) {
				value = value * 10 + static_cast<std::uint64_t>(a_piece[i] - L'0'); // wraps; only the low bits count
				large = large || value > largest;
			}
			const bool otherwise = large || (negative && value != 0);
			if (negative) {
				value = 0 - value;
			}
			return ProductVersionPart{a_piece.substr(first, i - first),
			                          static_cast<Version::value_type>(value & largest), otherwise};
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

	std::optional<ProductVersionParts> product_version_parts(std::wstring_view a_text)
	{
		// Pieces as a line reader splits them: an empty text has none, and a '.' at the very end
		// starts no further piece; an empty piece between two points holds no number.
		ProductVersionParts read;
		std::size_t start = 0;
		for (auto& part : read.parts) {
			if (start >= a_text.size()) {
				break;
			}
			const auto dot = a_text.find(L'.', start);
			const auto end = dot == std::wstring_view::npos ? a_text.size() : dot;
			const auto found = read_part(a_text.substr(start, end - start));
			if (!found) {
				return std::nullopt;
			}
			part = *found;
			++read.count;
			start = end + 1;
		}
		return read;
	}

	std::optional<Version> parse_product_version(std::wstring_view a_text)
	{
		const auto read = product_version_parts(a_text);
		if (!read) {
			return std::nullopt;
		}
		const auto& parts = read->parts;
		return Version{parts[0].read, parts[1].read, parts[2].read, parts[3].read};
	}
} // namespace REL
