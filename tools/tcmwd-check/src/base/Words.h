#pragma once

// Counts and lists as the report, the log's summary and its page word them alike.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	// "1 time", "3 times" and the like.
	[[nodiscard]] std::string counted(std::uint64_t a_count, std::string_view a_one, std::string_view a_many);

	// "five"; numbers past twelve in digits.
	[[nodiscard]] std::string number_in_words(std::uint64_t a_number);

	// How a list that may name only its first items joins them.
	struct ListJoin
	{
		std::string_view between;     // between two items
		std::string_view before_last; // before the last item, when no count of more follows
		std::string_view before_more; // before "N more"
	};

	// "a, b, c and 2 more"
	inline constexpr ListJoin comma_list{", ", ", ", " and "};
	// "a, b and c", "a, b, c and 2 more"
	inline constexpr ListJoin sentence_list{", ", " and ", " and "};
	// One item a line on the page, as its cells show them (the items already escaped).
	inline constexpr ListJoin page_lines{"<br>", "<br>", "<br>and "};

	// The items shown, and a count of those left out when there are any.
	[[nodiscard]] std::string first_and_more(std::span<const std::string> a_shown, std::uint64_t a_more,
	                                         const ListJoin& a_join);
} // namespace tcmwd::check
