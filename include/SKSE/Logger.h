#pragma once

// Logging front end: every call passes the caller's source location to the process-wide logger.
// Messages are fmt format texts checked at compile time; text that comes from the game, a file
// or the environment is always an argument, never the format.

#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "SKSE/LogPlace.h"

namespace REL
{
	struct RuntimeIDs;
} // namespace REL

namespace SKSE::log
{
	[[nodiscard]] inline spdlog::source_loc to_spdlog(const std::source_location& a_loc) noexcept
	{
		return {a_loc.file_name(), static_cast<int>(a_loc.line()), a_loc.function_name()};
	}

	namespace detail
	{
		template <class... Args>
		void write(spdlog::level::level_enum a_level, const std::source_location& a_loc,
		           fmt::format_string<Args...> a_fmt, Args&&... a_args) noexcept
		{
			try {
				spdlog::default_logger_raw()->log(to_spdlog(a_loc), a_level, a_fmt, std::forward<Args>(a_args)...);
			} catch (...) {
				// A log line never ends the caller: the game must not stop because of its log.
			}
		}
	} // namespace detail

#define TCMWD_LOG_LEVEL(a_name, a_level)                                                                               \
	template <class... Args> struct [[maybe_unused]] a_name                                                            \
	{                                                                                                                  \
		a_name() = delete;                                                                                             \
		explicit a_name(fmt::format_string<Args...> a_fmt, Args&&... a_args,                                           \
		                std::source_location a_loc = std::source_location::current()) noexcept                         \
		{                                                                                                              \
			detail::write(a_level, a_loc, a_fmt, std::forward<Args>(a_args)...);                                       \
		}                                                                                                              \
	};                                                                                                                 \
	template <class... Args> a_name(fmt::format_string<Args...>, Args&&...) -> a_name<Args...>;

	TCMWD_LOG_LEVEL(trace, spdlog::level::trace)
	TCMWD_LOG_LEVEL(debug, spdlog::level::debug)
	TCMWD_LOG_LEVEL(info, spdlog::level::info)
	TCMWD_LOG_LEVEL(warn, spdlog::level::warn)
	TCMWD_LOG_LEVEL(error, spdlog::level::err)
	TCMWD_LOG_LEVEL(critical, spdlog::level::critical)

#undef TCMWD_LOG_LEVEL

	// What the search for the log folder had to make do with, for lines once the log file is open.
	struct LogDirectoryNotes
	{
		std::string folderNameProblem; // why the game's own folder name was not used; empty when it was
	};

	// The Documents folder, as the system knows it; empty, with an error line, when it cannot say.
	[[nodiscard]] std::optional<std::filesystem::path> documents_folder();

	// Documents\My Games\<game folder>\SKSE (LogPlace.h), the game's folder name read where
	// a_folderName places it; empty when the Documents folder cannot be found.
	[[nodiscard]] std::optional<std::filesystem::path> log_directory(const REL::RuntimeIDs& a_folderName,
	                                                                 LogDirectoryNotes* a_notes = nullptr);

	// Makes a file logger on the path, emptied first, the process-wide logger: level and flush level
	// info, lines "[local time] [level] [thread] message" ended by CR LF. Returns why the file could
	// not be opened, with the previous logger still in place; empty on success.
	[[nodiscard]] std::optional<std::string> open_log_file(const std::filesystem::path& a_path) noexcept;
} // namespace SKSE::log
