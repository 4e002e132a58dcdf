/*
 * Swaps a file logger in as spdlog's default for the lifetime of a FileLog and reads back what was
 * logged. Everything logged at info or above is flushed at once, so messages and truncate find the
 * lines in the file without a flush of their own.
 */
#include "FileLog.h"

#include <fstream>
#include <string_view>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

namespace tcmwd::bench
{
	namespace
	{
		// The plugin's own line pattern and line end.
		constexpr std::string_view line_pattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%t] %v";
		constexpr std::string_view line_end = "\r\n";
		// The fields in brackets before the message.
		constexpr int bracketed_fields = 3;
	} // namespace

	// The previous logger has to be taken here, before the body replaces it.
	FileLog::FileLog(std::filesystem::path a_path) : _path(std::move(a_path)), _previous(spdlog::default_logger())
	{
		auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(_path.string(), true);
		auto logger = std::make_shared<spdlog::logger>("benchmark log", std::move(sink));
		logger->set_level(spdlog::level::info);
		logger->flush_on(spdlog::level::info);
		logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
		    std::string{line_pattern}, spdlog::pattern_time_type::local, std::string{line_end}));
		spdlog::set_default_logger(std::move(logger));
	}

	FileLog::~FileLog()
	{
		// Restoring first lets go of the registry's hold on the file logger before its file is
		// removed. A failed removal is ignored, as a destructor must not throw.
		spdlog::set_default_logger(_previous);
		std::error_code ignored;
		std::filesystem::remove(_path, ignored);
	}

	void FileLog::truncate()
	{
		std::filesystem::resize_file(_path, 0);
	}

	std::vector<std::string> FileLog::messages() const
	{
		std::vector<std::string> messages;
		std::ifstream in{_path, std::ios::binary};
		std::string line;
		while (std::getline(in, line)) {
			// getline takes off only the line feed.
			if (!line.empty() && line.back() == '\r') {
				line.pop_back();
			}
			std::size_t start = 0;
			for (int field = 0; field < bracketed_fields && start != std::string::npos; ++field) {
				// Cuts after the third "] ", so one inside the message survives: "[time] [info]
				// [264] a] b" gives "a] b". A line with fewer than three is kept whole.
				start = line.find("] ", start);
				start = start == std::string::npos ? start : start + 2;
			}
			messages.push_back(start == std::string::npos ? line : line.substr(start));
		}
		return messages;
	}
} // namespace tcmwd::bench
