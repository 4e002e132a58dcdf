#pragma once

// Captures what the process-wide logger writes while it lives: it installs a logger with one
// capturing sink as the default logger and puts the previous one back when it goes.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

namespace tcmwd::test
{
	// A level name as the log writes it, and the message.
	using LogEntry = std::pair<std::string, std::string>;

	class CaptureSink final : public spdlog::sinks::base_sink<std::mutex>
	{
	public:
		[[nodiscard]] std::vector<LogEntry> entries();
		[[nodiscard]] std::vector<std::string> lines();
		void clear();

	protected:
		void sink_it_(const spdlog::details::log_msg& a_msg) override;
		void flush_() override {}

	private:
		std::vector<LogEntry> _entries;
		std::vector<std::string> _lines;
	};

	class LogCapture
	{
	public:
		// The log's own level by default: what lies below it never reaches the file.
		explicit LogCapture(spdlog::level::level_enum a_level = spdlog::level::info);
		~LogCapture();
		LogCapture(const LogCapture&) = delete;
		LogCapture& operator=(const LogCapture&) = delete;

		// (level, message) pairs in the order written.
		[[nodiscard]] std::vector<LogEntry> entries() { return _sink->entries(); }
		// Whole lines as "[level] message".
		[[nodiscard]] std::vector<std::string> lines() { return _sink->lines(); }
		void clear() { _sink->clear(); }

	private:
		std::shared_ptr<CaptureSink> _sink;
		std::shared_ptr<spdlog::logger> _previous;
	};
} // namespace tcmwd::test
