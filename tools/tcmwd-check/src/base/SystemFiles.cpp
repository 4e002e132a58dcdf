#include "base/SystemFiles.h"

namespace tcmwd::check
{
	std::string system_words(std::error_code a_error)
	{
		auto words = a_error.message();
		// Windows ends its messages with a full stop and a line end.
		while (!words.empty() &&
		       (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.')) {
			words.pop_back();
		}
		if (words.empty()) {
			return "error " + std::to_string(a_error.value());
		}
		if (words.front() >= 'A' && words.front() <= 'Z' && (words.size() < 2 || words[1] < 'A' || words[1] > 'Z')) {
			words.front() = static_cast<char>(words.front() - 'A' + 'a');
		}
		return words;
	}
} // namespace tcmwd::check
