/*
 * Puts counts and shortened lists into words, with the joining texts handed in by the caller so
 * that one routine serves several styles.
 */
#include "base/Words.h"

#include <array>

#include <fmt/format.h>

namespace tcmwd::check
{
	namespace
	{
		constexpr std::array<std::string_view, 13> number_words{
		    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"};
	} // namespace

	std::string counted(std::uint64_t a_count, std::string_view a_one, std::string_view a_many)
	{
		return fmt::format("{} {}", a_count, a_count == 1 ? a_one : a_many);
	}

	std::string number_in_words(std::uint64_t a_number)
	{
		// 12 gives "twelve", 13 gives "13".
		return a_number < number_words.size() ? std::string{number_words[a_number]} : std::to_string(a_number);
	}

	std::string first_and_more(std::span<const std::string> a_shown, std::uint64_t a_more, const ListJoin& a_join)
	{
		std::string out;
		for (std::size_t i = 0; i < a_shown.size(); ++i) {
			if (i > 0) {
				// With sentence_list, three items and nothing left out give "a, b and c"; with two
				// left out the last join stays a comma, as " and 2 more" follows.
				out += i + 1 == a_shown.size() && a_more == 0 ? a_join.before_last : a_join.between;
			}
			out += a_shown[i];
		}
		if (a_more > 0) {
			out += fmt::format("{}{} more", a_join.before_more, a_more);
		}
		return out;
	}
} // namespace tcmwd::check
