#pragma once

// One line of the plugin's log, split into its four fields:
//   [2026-12-31 07:25:20.275] [info] [264]     NPCAttack -> Attack
// time (between the first brackets), level, thread number, and the message after one blank.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tcmwd::check
{
	// "YYYY-MM-DD HH:MM:SS.mmm": a line's time always has this length.
	inline constexpr std::size_t log_time_size = 23;

	// Views into the line; the message's end is the line's, also when it is empty.
	struct LogLine
	{
		std::string_view time;
		std::string_view level;
		std::string_view thread;
		std::string_view message;
	};

	// The fields of a line without its line end; empty when the line is not in the log's form.
	[[nodiscard]] std::optional<LogLine> split_log_line(std::string_view a_line) noexcept;

	// The seconds from a_from to a_to, two times of lines in the log's form (local times, as the
	// plugin writes them); empty when either is not a date and time.
	[[nodiscard]] std::optional<double> seconds_between(std::string_view a_from, std::string_view a_to) noexcept;
} // namespace tcmwd::check
