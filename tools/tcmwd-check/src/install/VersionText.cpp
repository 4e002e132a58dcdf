#include "install/VersionText.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::uint32_t largest_part = 0xFFFF;

		[[nodiscard]] bool is_blank(char16_t a_c) noexcept
		{
			return a_c == u' ' || (a_c >= u'\t' && a_c <= u'\r');
		}

		[[nodiscard]] bool is_digit(char16_t a_c) noexcept
		{
			return a_c >= u'0' && a_c <= u'9';
		}
	} // namespace

	// The pieces are taken as the plugin's reader takes them: blanks, a sign, then the digits.
	std::vector<PartReadOtherwise> parts_read_otherwise(std::u16string_view a_text)
	{
		constexpr std::size_t parts = 4;
		std::vector<PartReadOtherwise> found;
		std::size_t start = 0;
		for (std::size_t index = 0; index < parts && start < a_text.size(); ++index) {
			const auto dot = a_text.find(u'.', start);
			auto piece = a_text.substr(start, (dot == std::u16string_view::npos ? a_text.size() : dot) - start);
			start = dot == std::u16string_view::npos ? a_text.size() : dot + 1;
			while (!piece.empty() && is_blank(piece.front())) {
				piece.remove_prefix(1);
			}
			std::string written;
			bool negative = false;
			if (!piece.empty() && (piece.front() == u'+' || piece.front() == u'-')) {
				negative = piece.front() == u'-';
				written.push_back(static_cast<char>(piece.front()));
				piece.remove_prefix(1);
			}
			std::uint64_t value = 0;
			bool large = false;
			for (; !piece.empty() && is_digit(piece.front()); piece.remove_prefix(1)) {
				written.push_back(static_cast<char>(piece.front()));
				value = value * 10 + static_cast<std::uint64_t>(piece.front() - u'0'); // wraps as the plugin's does
				large = large || value > largest_part;
			}
			const auto read = static_cast<std::uint16_t>((negative ? 0 - value : value) & largest_part);
			if (large || (negative && value != 0)) {
				found.push_back({std::move(written), read});
			}
		}
		return found;
	}
} // namespace tcmwd::check
