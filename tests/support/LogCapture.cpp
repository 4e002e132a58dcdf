/*
 * Stores each message twice under the sink's lock, as a level and payload pair and as a formatted
 * line, and hands out copies, so a result stays valid after clear or further logging.
 */
#include "LogCapture.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

namespace tcmwd::test
{
	std::vector<LogEntry> CaptureSink::entries()
	{
		const std::lock_guard lock{mutex_};
		return _entries;
	}

	std::vector<std::string> CaptureSink::lines()
	{
		const std::lock_guard lock{mutex_};
		return _lines;
	}

	void CaptureSink::clear()
	{
		const std::lock_guard lock{mutex_};
		_entries.clear();
		_lines.clear();
	}

	// base_sink already holds mutex_ when it calls this, so locking it here again would deadlock.
	void CaptureSink::sink_it_(const spdlog::details::log_msg& a_msg)
	{
		const auto level = spdlog::level::to_string_view(a_msg.level);
		_entries.emplace_back(std::string{level.data(), level.size()},
		                      std::string{a_msg.payload.data(), a_msg.payload.size()});
		spdlog::memory_buf_t formatted;
		formatter_->format(a_msg, formatted);
		std::string line{formatted.data(), formatted.size()};
		while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
			line.pop_back();
		}
		_lines.push_back(std::move(line));
	}

	LogCapture::LogCapture(spdlog::level::level_enum a_level)
	    : _sink(std::make_shared<CaptureSink>()), _previous(spdlog::default_logger())
	{
		_sink->set_pattern("[%l] %v");
		auto logger = std::make_shared<spdlog::logger>("capture", _sink);
		logger->set_level(a_level);
		spdlog::set_default_logger(std::move(logger));
	}

	// Nested captures must end in reverse order, since each restores the logger it found.
	LogCapture::~LogCapture()
	{
		spdlog::set_default_logger(_previous);
	}
} // namespace tcmwd::test
