#include "base/RegularFile.h"

namespace tcmwd::check
{
	std::string error_words(const std::error_code& a_error)
	{
		try {
			auto words = a_error.message();
			// The system's message may end with a line end or a full stop of its own.
			while (!words.empty() &&
			       (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' ')) {
				words.pop_back();
			}
			return words.empty() ? std::string{"error "} + std::to_string(a_error.value()) : words;
		} catch (...) {
			return "an error the system did not describe";
		}
	}
} // namespace tcmwd::check
