/*
 * Builds the log's folder and file paths by joining names, without touching the disk. The result
 * has the form documents/My Games/game folder/SKSE/plugin.log.
 */
#include "SKSE/LogPlace.h"

#include <string>

namespace SKSE::log
{
	namespace
	{
		constexpr std::string_view my_games = "My Games";
		constexpr std::string_view skse_folder = "SKSE";
		constexpr std::string_view log_extension = ".log";

		// A name of plain ASCII as a path component, the same in every code page.
		[[nodiscard]] std::filesystem::path ascii(std::string_view a_name)
		{
			return std::filesystem::path::string_type(a_name.begin(), a_name.end());
		}
	} // namespace

	std::filesystem::path log_folder_in(const std::filesystem::path& a_documents, REL::Runtime a_runtime,
	                                    const std::optional<std::filesystem::path>& a_named)
	{
		auto folder = a_documents / ascii(my_games);
		// VR ignores a_named, while other runtimes use the fallback folder when no name was found.
		if (a_runtime == REL::Runtime::VR) {
			folder /= ascii(REL::game::vr_log_folder);
		} else {
			folder /= a_named ? *a_named : ascii(fallback_game_folder);
		}
		return folder / ascii(skse_folder);
	}

	std::filesystem::path log_file_in(const std::filesystem::path& a_folder, std::string_view a_plugin)
	{
		auto name = ascii(a_plugin);
		// Appending keeps dots in the plugin's name: "a.b" becomes "a.b.log", where replacing the
		// extension would give "a.log".
		name += ascii(log_extension);
		return a_folder / name;
	}
} // namespace SKSE::log
