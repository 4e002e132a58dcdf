#pragma once

// A log file set up as the plugin sets up its own: one mutex-guarded file sink opened emptied,
// level and flush level info, the plugin's line pattern. It is the process-wide logger while it
// lives; the previous one comes back afterwards.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/logger.h>

namespace tcmwd::bench
{
	class FileLog
	{
	public:
		explicit FileLog(std::filesystem::path a_path);
		~FileLog();
		FileLog(const FileLog&) = delete;
		FileLog& operator=(const FileLog&) = delete;

		// Empties the file; the sink goes on appending at its new end.
		void truncate();

		// The messages of the file's lines, without the time, level and thread in front.
		[[nodiscard]] std::vector<std::string> messages() const;

	private:
		std::filesystem::path _path;
		std::shared_ptr<spdlog::logger> _previous;
	};
} // namespace tcmwd::bench
