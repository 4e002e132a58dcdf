#include "log/LogFile.h"

#include <fstream>
#include <vector>

#include "log/LineSplitter.h"

namespace tcmwd::check
{
	std::optional<LogSummary> summarise_log_file(const std::filesystem::path& a_path, std::string& a_error,
	                                             std::size_t a_budget)
	{
		std::error_code error;
		if (std::filesystem::is_directory(a_path, error)) {
			a_error = "it is a folder";
			return std::nullopt;
		}
		std::ifstream file{a_path, std::ios::binary};
		if (!file) {
			a_error = std::filesystem::exists(a_path, error) ? "it cannot be opened" : "no such file";
			return std::nullopt;
		}
		constexpr std::size_t piece = std::size_t{1} << 20;
		std::vector<char> buffer(piece);
		LogSummariser summariser{a_budget};
		LineSplitter splitter;
		const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) {
			summariser.line(a_line, a_length);
		};
		while (file) {
			file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
			const auto got = static_cast<std::size_t>(file.gcount());
			if (got == 0) {
				break;
			}
			splitter.feed({buffer.data(), got}, on_line);
		}
		if (file.bad()) {
			a_error = "it could not be read to its end";
			return std::nullopt;
		}
		if (splitter.finish(on_line)) {
			summariser.cut_last_line();
		}
		return summariser.finish();
	}
} // namespace tcmwd::check
