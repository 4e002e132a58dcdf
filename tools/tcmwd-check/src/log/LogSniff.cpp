#include "log/LogSniff.h"

#include <string>

#include "log/LogDecoder.h"
#include "log/LogLine.h"

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] bool is_digit(char a_c) noexcept
		{
			return a_c >= '0' && a_c <= '9';
		}

		// "YYYY-MM-DD HH:MM:SS.mmm"
		[[nodiscard]] bool is_log_time(std::string_view a_time) noexcept
		{
			constexpr std::string_view form = "0000-00-00 00:00:00.000";
			if (a_time.size() != form.size()) {
				return false;
			}
			for (std::size_t i = 0; i < form.size(); ++i) {
				if (form[i] == '0' ? !is_digit(a_time[i]) : a_time[i] != form[i]) {
					return false;
				}
			}
			return true;
		}
	} // namespace

	bool starts_as_log(std::string_view a_start)
	{
		// Decoded as the log itself is read: a byte order mark decides UTF-16, and is skipped.
		LogDecoder decoder;
		std::string text{decoder.feed(a_start)};
		text += decoder.finish();
		auto line = std::string_view{text}.substr(0, text.find('\n'));
		if (line.ends_with('\r')) {
			line.remove_suffix(1);
		}
		const auto fields = split_log_line(line);
		return fields && is_log_time(fields->time);
	}
} // namespace tcmwd::check
