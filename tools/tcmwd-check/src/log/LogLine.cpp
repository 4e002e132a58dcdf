#include "log/LogLine.h"

namespace tcmwd::check
{
	namespace
	{
		// "[<field>] " at a_at; moves a_at past it.
		[[nodiscard]] std::optional<std::string_view> bracketed(std::string_view a_line, std::size_t& a_at) noexcept
		{
			if (a_at >= a_line.size() || a_line[a_at] != '[') {
				return std::nullopt;
			}
			const auto close = a_line.find(']', a_at + 1);
			if (close == std::string_view::npos || close + 1 >= a_line.size() || a_line[close + 1] != ' ') {
				return std::nullopt;
			}
			const auto field = a_line.substr(a_at + 1, close - a_at - 1);
			a_at = close + 2;
			return field;
		}

		[[nodiscard]] bool all_digits(std::string_view a_text) noexcept
		{
			if (a_text.empty()) {
				return false;
			}
			for (const char c : a_text) {
				if (c < '0' || c > '9') {
					return false;
				}
			}
			return true;
		}
	} // namespace

	std::optional<LogLine> split_log_line(std::string_view a_line) noexcept
	{
		std::size_t at = 0;
		const auto time = bracketed(a_line, at);
		const auto level = time ? bracketed(a_line, at) : std::nullopt;
		// The thread's field is the last bracket before the message, which may itself hold brackets.
		if (!level || at >= a_line.size() || a_line[at] != '[') {
			return std::nullopt;
		}
		const auto close = a_line.find(']', at + 1);
		if (close == std::string_view::npos) {
			return std::nullopt;
		}
		const auto thread = a_line.substr(at + 1, close - at - 1);
		if (!all_digits(thread) || time->size() != 23 || level->empty()) {
			return std::nullopt;
		}
		// A message is separated by one blank; an empty message leaves nothing after the bracket.
		std::string_view message;
		if (close + 1 < a_line.size()) {
			if (a_line[close + 1] != ' ') {
				return std::nullopt;
			}
			message = a_line.substr(close + 2);
		}
		return LogLine{*time, *level, thread, message};
	}
} // namespace tcmwd::check
