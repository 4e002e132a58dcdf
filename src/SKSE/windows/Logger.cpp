/*
 * Locates the user's documents folder and installs the default spdlog logger that writes to a
 * file. documents_folder supplies the root from which log_directory builds the log folder, and
 * open_log_file takes a finished file path.
 */
#include "SKSE/Logger.h"

#include <windows.h>
#include <shlobj.h>

#include <exception>
#include <memory>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>

#include "REL/Unicode.h"

namespace SKSE::log
{
	namespace
	{
		// FOLDERID_Documents, written out so that no GUID library is needed.
		constexpr GUID documents_known_folder{
		    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

		constexpr std::string_view logger_name = "global log";
		constexpr std::string_view line_pattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%t] %v";
		constexpr std::string_view line_end = "\r\n";

		struct TaskMemory
		{
			void operator()(wchar_t* a_text) const noexcept { ::CoTaskMemFree(a_text); }
		};
	} // namespace

	std::optional<std::filesystem::path> documents_folder()
	{
		wchar_t* folder = nullptr;
		const HRESULT result = ::SHGetKnownFolderPath(documents_known_folder, 0, nullptr, &folder);
		// Ownership is taken before the result is checked, so the shell's buffer is freed on
		// failure too, and also if building the path throws.
		const std::unique_ptr<wchar_t, TaskMemory> owned{folder};
		if (!folder || result != S_OK) {
			error("failed to get known folder path");
			return std::nullopt;
		}
		return std::filesystem::path{folder};
	}

	// The returned string is the reason for a failure; nullopt means that the log is open.
	std::optional<std::string> open_log_file(const std::filesystem::path& a_path) noexcept
	{
		try {
			// The file sink opens files by their narrow name only.
			const auto name = REL::utf16_to_acp(a_path.native());
			if (!name) {
				return std::string{"the path cannot be written in the file-system code page"};
			}
			// The true argument truncates the file, so a log from an earlier run is overwritten.
			auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(*name, true);
			auto logger = std::make_shared<spdlog::logger>(std::string{logger_name}, std::move(sink));
			// Debug lines, such as the trampoline's usage, are dropped at this level. Flushing
			// from info upwards puts each accepted line in the file at once, so a report survives
			// the TerminateProcess that may follow it.
			logger->set_level(spdlog::level::info);
			logger->flush_on(spdlog::level::info);
			spdlog::set_default_logger(std::move(logger));
			// set_formatter reaches loggers that are already registered, so it has to come after
			// set_default_logger.
			spdlog::set_formatter(std::make_unique<spdlog::pattern_formatter>(
			    std::string{line_pattern}, spdlog::pattern_time_type::local, std::string{line_end}));
			return std::nullopt;
		} catch (const std::exception& e) {
			return std::string{e.what()};
		} catch (...) {
			return std::string{"unknown failure"};
		}
	}
} // namespace SKSE::log
