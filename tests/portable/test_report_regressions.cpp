// Inputs the fuzzers found that broke the fatal report's body, kept so that they never come back.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SKSE/Report.h"

namespace
{
	// The regex's first match, found another way: of every place where "/include/" or "/src/"
	// occurs, or the text starts with "include/" or "src/", the leftmost whose rest holds no line
	// feed or carriage return (a "." of the regex matches neither). The library's regex engine
	// itself cannot be used here: GCC warns inside it when it instruments for the sanitizers.
	std::string shortened_by_search(const std::string& a_path)
	{
		std::size_t best = std::string::npos;
		std::string rest = a_path;
		const auto consider = [&](std::size_t a_start, std::size_t a_capture) {
			const auto capture = a_path.substr(a_capture);
			if (capture.find_first_of("\n\r") == std::string::npos && a_start < best) {
				best = a_start;
				rest = capture;
			}
		};
		for (const std::string name : {"include", "src"}) {
			if (a_path.rfind(name + "/", 0) == 0) {
				consider(0, name.size() + 1);
			}
			for (auto at = a_path.find("/" + name + "/"); at != std::string::npos;
			     at = a_path.find("/" + name + "/", at + 1)) {
				consider(at, at + name.size() + 2);
			}
		}
		return rest;
	}
} // namespace

// A source path of a few hundred thousand characters after its source folder made the regex engine
// recurse once per character and overflow the stack.
TEST(ReportBodyRegressions, VeryLongPathIsShortenedWithoutExhaustingTheStack)
{
	const std::string tail(200000, 'a');
	EXPECT_EQ(SKSE::detail::report_body("C:\\build\\src\\" + tail, 7, "m"), tail + "(7): m");
	const std::string unshortened = "/" + std::string(200000, 'b');
	EXPECT_EQ(SKSE::detail::report_body(unshortened, 7, "m"), unshortened + "(7): m");
}

TEST(ReportBodyRegressions, ShorteningMatchesTheRegexOnEveryKindOfPath)
{
	struct Case
	{
		const char* path;
		const char* shortened;
	};
	const Case cases[] = {
	    {"src/main.cpp", "main.cpp"},
	    {"include/REL/ID.h", "REL/ID.h"},
	    {"/w/src/include/x", "include/x"}, // the first folder of the two
	    {"/w/include/src/x", "src/x"},
	    {"/w/srcx/src/y", "y"},         // a folder merely beginning with the name does not count
	    {"/w/mysrc/y", "/w/mysrc/y"},   // nor one merely ending with it
	    {"/w/src", "/w/src"},           // the folder needs a separator after it
	    {"/w/src/", "/w/src"},          // normalisation drops the separator after it
	    {"/w/src/a\nb", "/w/src/a\nb"}, // "." matches no line feed: no capture reaches the end
	    {"/w/src/a\n/src/b", "b"},      // a later folder after the line feed still counts
	    {"/w/src/a\rb/include/c", "c"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(SKSE::detail::report_body(c.path, 1, ""), std::string{c.shortened} + "(1): ");
	}

	// Paths already in normal form (no "." or ".." components, single separators) built from the
	// letters of both folder names.
	std::mt19937 random{20240611};
	const std::string letters = "srcinlude/\n";
	for (int round = 0; round < 5000; ++round) {
		std::string path;
		const auto length = random() % 24;
		for (std::size_t i = 0; i < length; ++i) {
			const char c = letters[random() % letters.size()];
			if (c == '/' && (path.empty() || path.back() == '/')) {
				continue;
			}
			path.push_back(c);
		}
		while (!path.empty() && path.back() == '/') {
			path.pop_back();
		}
		if (random() % 2 && !path.empty()) {
			path.insert(path.begin(), '/');
		}
		SCOPED_TRACE(path);
		ASSERT_EQ(SKSE::detail::report_body(path, 3, "x"), shortened_by_search(path) + "(3): x");
	}
}
