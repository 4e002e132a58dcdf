// Counts and lists in words, as the report, the log's summary and its page say them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Words.h"

using namespace tcmwd::check;

TEST(Words, AListNamesItsFirstItemsAndHowManyMore)
{
	struct Case
	{
		std::vector<std::string> shown;
		// Counts the items left out of shown, not the total: three shown with 2 more stand for
		// five.
		std::uint64_t more;
		// Dereferenced for each row without a check, so even the row with no items must name a
		// join.
		const ListJoin* join;
		std::string words;
	};
	// With sentence_list the "and" stands before the last item, but moves to the count when items
	// are left out; page_lines keeps its break before that "and".
	const std::vector<Case> cases{
	    {{"a"}, 0, &sentence_list, "a"},
	    {{"a", "b"}, 0, &sentence_list, "a and b"},
	    {{"a", "b", "c"}, 0, &sentence_list, "a, b and c"},
	    {{"a", "b", "c"}, 2, &sentence_list, "a, b, c and 2 more"},
	    {{"a", "b", "c"}, 0, &comma_list, "a, b, c"},
	    {{"a", "b"}, 1, &comma_list, "a, b and 1 more"},
	    {{"x.zip"}, 0, &comma_list, "x.zip"},
	    {{"a", "b"}, 0, &page_lines, "a<br>b"},
	    {{"a", "b"}, 7, &page_lines, "a<br>b<br>and 7 more"},
	    {{}, 0, &comma_list, ""},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(first_and_more(c.shown, c.more, *c.join), c.words) << c.words;
	}
}

TEST(Words, CountsAndNumbers)
{
	EXPECT_EQ(counted(1, "line", "lines"), "1 line");
	// Zero takes the plural form.
	EXPECT_EQ(counted(0, "line", "lines"), "0 lines");
	EXPECT_EQ(counted(12345, "time", "times"), "12345 times");
	EXPECT_EQ(number_in_words(0), "zero");
	EXPECT_EQ(number_in_words(5), "five");
	EXPECT_EQ(number_in_words(12), "twelve");
	// Twelve is the last number spelled out here; 13 comes back as digits.
	EXPECT_EQ(number_in_words(13), "13");
}
