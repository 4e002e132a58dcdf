#include "base/RegularFile.h"

#include <vector>

namespace tcmwd::check
{
	std::string RegularFile::read_start(std::size_t a_limit)
	{
		std::vector<std::byte> bytes(a_limit);
		const auto got = read_at(0, bytes);
		return {reinterpret_cast<const char*>(bytes.data()), got};
	}

	std::string system_words(const std::error_code& a_error)
	{
		try {
			auto words = a_error.message();
			// The system's message may end with a line end or a full stop of its own.
			while (!words.empty() &&
			       (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' ')) {
				words.pop_back();
			}
			if (words.empty()) {
				return std::string{"error "} + std::to_string(a_error.value());
			}
			// "Permission denied" goes on after a colon; an upper-case word ("UNC") keeps its case.
			if (words.size() >= 2 && words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z')) {
				words[0] = static_cast<char>(words[0] - 'A' + 'a');
			}
			return words;
		} catch (...) {
			return "an error the system did not describe";
		}
	}
} // namespace tcmwd::check
