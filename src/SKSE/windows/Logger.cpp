#include "SKSE/Logger.h"

#include <windows.h>
#include <shlobj.h>

#include <exception>
#include <memory>

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>

#include "Hooks/PluginIds.h"
#include "REL/AddressLibrary.h"
#include "REL/GameNames.h"
#include "REL/ID.h"
#include "REL/Unicode.h"

namespace SKSE::log
{
	namespace
	{
		// FOLDERID_Documents, written out so that no GUID library is needed.
		constexpr GUID documents_folder{0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

		constexpr std::wstring_view my_games = L"My Games";
		constexpr std::wstring_view skse_folder = L"SKSE";

		constexpr std::string_view logger_name = "global log";
		constexpr std::string_view line_pattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%t] %v";
		constexpr std::string_view line_end = "\r\n";

		struct TaskMemory
		{
			void operator()(wchar_t* a_text) const noexcept { ::CoTaskMemFree(a_text); }
		};

		// The name the game holds, or why it cannot be used. The table is searched without the
		// fatal lookup: one widely used library lacks this id, and a log folder is not worth the game.
		std::wstring game_folder(std::string& a_problem)
		{
			// The game keeps a pointer to its folder's name there.
			const auto id = Hooks::ids::log_folder_name.for_runtime(REL::Module::instance().runtime());
			const auto offset = REL::find_offset(REL::IDDatabase::instance().table(), id);
			if (!offset) {
				a_problem = fmt::format("address library id {} is missing", id);
				return {};
			}
			const auto address = *offset == 0 ? 0 : REL::Module::instance().base() + *offset;
			const auto* slot = reinterpret_cast<const char* const*>(address);
			const auto* text = slot ? *slot : nullptr;
			if (!text) {
				a_problem = fmt::format("address library id {} holds no text", id);
				return {};
			}
			if (*text == '\0') {
				a_problem = fmt::format("address library id {} holds an empty text", id);
				return {};
			}
			auto wide = REL::acp_to_utf16(text);
			if (!wide) {
				a_problem = fmt::format("the text of address library id {} is not in the file-system code page", id);
				return {};
			}
			return std::move(*wide);
		}
	} // namespace

	std::optional<std::filesystem::path> log_directory(LogDirectoryNotes* a_notes)
	{
		wchar_t* folder = nullptr;
		const HRESULT result = ::SHGetKnownFolderPath(documents_folder, 0, nullptr, &folder);
		const std::unique_ptr<wchar_t, TaskMemory> owned{folder};
		if (!folder || result != S_OK) {
			error("failed to get known folder path");
			return std::nullopt;
		}

		std::filesystem::path path{folder};
		path /= my_games;
		if (REL::Module::instance().runtime() == REL::Runtime::VR) {
			path /= std::wstring{REL::game::vr_log_folder.begin(), REL::game::vr_log_folder.end()}; // plain ASCII
		} else {
			std::string problem;
			auto name = game_folder(problem);
			if (!problem.empty()) {
				name.assign(fallback_game_folder.begin(), fallback_game_folder.end()); // plain ASCII
				if (a_notes) {
					a_notes->folderNameProblem = std::move(problem);
				}
			}
			path /= name;
		}
		path /= skse_folder;
		return path;
	}

	std::optional<std::string> open_log_file(const std::filesystem::path& a_path) noexcept
	{
		try {
			// The file sink opens files by their narrow name only.
			const auto name = REL::utf16_to_acp(a_path.native());
			if (!name) {
				return std::string{"the path cannot be written in the file-system code page"};
			}
			auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(*name, true);
			auto logger = std::make_shared<spdlog::logger>(std::string{logger_name}, std::move(sink));
			logger->set_level(spdlog::level::info);
			logger->flush_on(spdlog::level::info);
			spdlog::set_default_logger(std::move(logger));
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
