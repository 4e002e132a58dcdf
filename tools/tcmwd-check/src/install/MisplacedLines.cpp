/*
 * Looks up each missing name through the search and splits the results: hits reword the report
 * line, misses are only recorded. Without a hit the line keeps its text and remedy.
 */
#include "install/MisplacedLines.h"

#include <fmt/format.h>

namespace tcmwd::check
{
	bool add_misplaced(ReportLine& a_line, MisplacedSearch& a_search, std::string_view a_what,
	                   const std::vector<std::string_view>& a_names, bool a_besideExecutable, std::string_view a_exe,
	                   MisplacedFindings& a_into)
	{
		std::vector<MisplacedFile> found;
		for (const auto name : a_names) {
			auto file = a_besideExecutable ? a_search.beside_executable(name) : a_search.plugins_file(name);
			if (file) {
				// Copied here, because the next statement moves the same file away.
				a_into.found.push_back({std::string{a_what}, *file});
				found.push_back(std::move(*file));
			} else {
				a_into.found_nowhere.emplace_back(a_besideExecutable ? std::string{name}
				                                                     : fmt::format("the {}", a_what));
			}
		}
		if (found.empty()) {
			return false;
		}
		// Taken before found is moved from. With one of two names found, the line's earlier remedy
		// stays, after the moves.
		const bool all = found.size() == a_names.size();
		const auto words = misplaced_words(std::move(found), a_exe);
		a_line.text += fmt::format("; {}", words.text);
		a_line.remedy = all ? words.remedy : fmt::format("{}; {}", words.remedy, a_line.remedy);
		return true;
	}
} // namespace tcmwd::check
