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

		// The number of a_count digits at a_at, or -1.
		[[nodiscard]] int digits_at(std::string_view a_text, std::size_t a_at, std::size_t a_count) noexcept
		{
			int value = 0;
			for (std::size_t i = a_at; i < a_at + a_count; ++i) {
				if (!is_digit(a_text[i])) {
					return -1;
				}
				value = value * 10 + (a_text[i] - '0');
			}
			return value;
		}

		// "YYYY-MM-DD HH:MM:SS.mmm" as milliseconds from the first day of year 0 of the calendar.
		[[nodiscard]] std::optional<std::int64_t> time_milliseconds(std::string_view a_time) noexcept
		{
			if (a_time.size() != time_size || a_time[4] != '-' || a_time[7] != '-' || a_time[10] != ' ' ||
			    a_time[13] != ':' || a_time[16] != ':' || a_time[19] != '.') {
				return std::nullopt;
			}
			const int year = digits_at(a_time, 0, 4);
			const int month = digits_at(a_time, 5, 2);
			const int day = digits_at(a_time, 8, 2);
			const int hour = digits_at(a_time, 11, 2);
			const int minute = digits_at(a_time, 14, 2);
			const int second = digits_at(a_time, 17, 2);
			const int milli = digits_at(a_time, 20, 3);
			if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
			    minute > 59 || second < 0 || second > 60 || milli < 0) {
				return std::nullopt;
			}
			// Days from the civil date, the year taken from March so that leap days come last.
			const int shifted = month <= 2 ? year - 1 : year;
			const std::int64_t era = (shifted >= 0 ? shifted : shifted - 399) / 400;
			const std::int64_t of_era = shifted - era * 400;
			const std::int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
			const std::int64_t of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
			const std::int64_t days = era * 146097 + of_cycle;
			return ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000 + milli;
		}
	} // namespace

	std::optional<double> seconds_between(std::string_view a_from, std::string_view a_to) noexcept
	{
		const auto from = time_milliseconds(a_from);
		const auto to = time_milliseconds(a_to);
		if (!from || !to) {
			return std::nullopt;
		}
		return static_cast<double>(*to - *from) / 1000;
	}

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
