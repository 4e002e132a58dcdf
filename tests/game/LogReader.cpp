#include "LogReader.h"

#include <regex>

#include <fmt/format.h>

#include "Host.h"
#include "TestData.h"

namespace tcmwd::game
{
	std::vector<std::string> crlf_lines(const std::string& a_text, std::string& a_error)
	{
		std::vector<std::string> lines;
		std::size_t start = 0;
		while (start < a_text.size()) {
			const auto end = a_text.find('\n', start);
			if (end == std::string::npos) {
				a_error = "the last line has no line end";
				lines.push_back(a_text.substr(start));
				break;
			}
			if (end == start || a_text[end - 1] != '\r') {
				a_error = fmt::format("line {} ends without CR LF", lines.size() + 1);
				return lines;
			}
			lines.push_back(a_text.substr(start, end - 1 - start));
			start = end + 1;
		}
		return lines;
	}

	std::optional<LogLine> parse_log_line(const std::string& a_line)
	{
		static const std::regex form{
		    R"(^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})\] \[([a-z]+)\] \[(\d+)\] (.*)$)"};
		std::smatch match;
		if (!std::regex_match(a_line, match, form)) {
			return std::nullopt;
		}
		return LogLine{match[1].str(), match[2].str(), match[3].str(), match[4].str()};
	}

	std::string version_message()
	{
		return "TandemCueMenderWrightlyDoven v" + PluginLibrary::version().to_string("-");
	}

	std::vector<std::string> log_messages(const std::filesystem::path& a_file, std::string& a_error)
	{
		std::vector<std::string> messages;
		std::error_code ec;
		if (!std::filesystem::is_regular_file(a_file, ec)) {
			a_error = "no log file " + a_file.string();
			return messages;
		}
		for (const auto& line : crlf_lines(test::read_text(a_file), a_error)) {
			const auto parsed = parse_log_line(line);
			if (!parsed) {
				a_error = "a line not in the log's form: " + line;
				continue;
			}
			messages.push_back(fmt::format("[{}] {}", parsed->level, parsed->message));
		}
		return messages;
	}
} // namespace tcmwd::game
