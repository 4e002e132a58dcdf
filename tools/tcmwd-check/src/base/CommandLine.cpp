#include "base/CommandLine.h"

#include <string_view>

namespace tcmwd::check
{
	namespace
	{
		// The rest of an argument after the quote was inside the quotes the player opened: its
		// blanks separate the arguments the player meant.
		void split_blanks(std::string_view a_rest, std::vector<std::string>& a_out)
		{
			constexpr std::string_view blanks = " \t";
			while (true) {
				const auto start = a_rest.find_first_not_of(blanks);
				if (start == std::string_view::npos) {
					return;
				}
				a_rest.remove_prefix(start);
				const auto end = a_rest.find_first_of(blanks);
				a_out.emplace_back(a_rest.substr(0, end));
				if (end == std::string_view::npos) {
					return;
				}
				a_rest.remove_prefix(end);
			}
		}
	} // namespace

	std::vector<std::string> mend_quoted_backslash(std::vector<std::string> a_args)
	{
		std::vector<std::string> mended;
		for (auto& arg : a_args) {
			const auto quote = arg.find('"');
			if (quote == std::string::npos) {
				mended.push_back(std::move(arg));
				continue;
			}
			mended.push_back(arg.substr(0, quote) + "\\");
			std::vector<std::string> rest;
			split_blanks(std::string_view{arg}.substr(quote + 1), rest);
			// The rest may hold another such quote.
			for (auto& piece : mend_quoted_backslash(std::move(rest))) {
				mended.push_back(std::move(piece));
			}
		}
		return mended;
	}
} // namespace tcmwd::check
