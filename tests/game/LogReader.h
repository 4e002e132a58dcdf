#pragma once

// The plugin's log file as the tests read it: its lines, each in the log's one form.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tcmwd::game
{
	// A log file's lines, split at CR LF; a line feed without its carriage return fails the split.
	struct LogLine
	{
		std::string time;
		std::string level;
		std::string thread;
		std::string message;
	};
	[[nodiscard]] std::vector<std::string> crlf_lines(const std::string& a_text, std::string& a_error);
	[[nodiscard]] std::optional<LogLine> parse_log_line(const std::string& a_line);
	// The message of the first line the plugin logs, "<name> v<version>", the version's parts joined by '-'.
	[[nodiscard]] std::string version_message();
	// The messages of a log file as "[level] message", checking every line's form on the way.
	[[nodiscard]] std::vector<std::string> log_messages(const std::filesystem::path& a_file, std::string& a_error);
} // namespace tcmwd::game
