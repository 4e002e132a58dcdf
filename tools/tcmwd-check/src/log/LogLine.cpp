#include "log/LogLine.h"

#include <cstdint>
#include <cstring>

namespace tcmwd::check
{
	namespace
	{
		constexpr std::size_t time_size = log_time_size;
		constexpr std::size_t time_close = time_size + 1;
		constexpr std::size_t level_open = time_close + 2;

		[[nodiscard]] bool is_digit(char a_c) noexcept
		{
			return a_c >= '0' && a_c <= '9';
		}

		// Whether the 23 bytes at a_text hold a "]", eight at a time (three overlapping words).
		[[nodiscard]] bool time_holds_bracket(const char* a_text) noexcept
		{
			constexpr std::uint64_t ones = 0x0101010101010101;
			constexpr std::uint64_t highs = 0x8080808080808080;
			constexpr std::uint64_t brackets = ones * ']';
			const auto found = [&](std::size_t a_at) {
				std::uint64_t word = 0;
				std::memcpy(&word, a_text + a_at, sizeof(word));
				word ^= brackets; // a zero byte where a "]" was
				return (word - ones) & ~word & highs;
			};
			const auto any = found(0) | found(8) | found(time_size - 8);
			return any != 0;
		}
	} // namespace

	// Every line of the log goes through here: the fields are found at the places the line's form
	// gives them.
	std::optional<LogLine> split_log_line(std::string_view a_line) noexcept
	{
		const char* text = a_line.data();
		const auto size = a_line.size();
		// "[<time>] [" with no "]" inside the time.
		if (size <= level_open || text[0] != '[' || text[time_close] != ']' || text[time_close + 1] != ' ' ||
		    text[level_open] != '[' || time_holds_bracket(text + 1)) {
			return std::nullopt;
		}
		// "<level>] [", the level not empty (and short: a loop finds its end sooner than memchr).
		auto at = level_open + 1;
		while (at < size && text[at] != ']') {
			++at;
		}
		if (at == size || at == level_open + 1) {
			return std::nullopt;
		}
		const auto level_size = at - level_open - 1;
		++at;
		if (at + 1 >= size || text[at] != ' ' || text[at + 1] != '[') {
			return std::nullopt;
		}
		// "<digits>]": the thread's field is the first bracket after the level, which the message
		// after it may follow with brackets of its own.
		const auto thread_begin = at + 2;
		at = thread_begin;
		while (at < size && is_digit(text[at])) {
			++at;
		}
		if (at == thread_begin || at == size || text[at] != ']') {
			return std::nullopt;
		}
		const auto thread_size = at - thread_begin;
		// A message is separated by one blank; an empty message leaves nothing after the bracket.
		std::string_view message{text + size, 0};
		if (at + 1 < size) {
			if (text[at + 1] != ' ') {
				return std::nullopt;
			}
			message = {text + at + 2, size - at - 2};
		}
		return LogLine{
		    {text + 1, time_size}, {text + level_open + 1, level_size}, {text + thread_begin, thread_size}, message};
	}
} // namespace tcmwd::check
