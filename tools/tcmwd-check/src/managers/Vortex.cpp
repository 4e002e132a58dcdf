/*
 * Looks for Vortex's marker files by name, ignoring case. One search climbs from a folder towards
 * the root and yields the folder that holds the staging mark; the other tries fixed places under a
 * game folder and yields the mark it found. Both count a mark only when it is a regular file.
 */
#include "managers/Vortex.h"

#include <array>
#include <string_view>
#include <system_error>

#include "base/Files.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view staging_mark = "__vortex_staging_folder";
		// A mod's SKSE/Plugins lies three levels below the staging folder.
		constexpr int staging_levels_up = 3;

		[[nodiscard]] bool is_file(const std::optional<std::filesystem::path>& a_path)
		{
			std::error_code error;
			return a_path && std::filesystem::is_regular_file(*a_path, error);
		}
	} // namespace

	std::optional<std::filesystem::path> vortex_staging_around(const std::filesystem::path& a_folder)
	{
		auto folder = a_folder.lexically_normal();
		if (!folder.has_filename() && folder.has_relative_path()) {
			folder = folder.parent_path();
		}
		// Level 0 is the folder itself: from Staging/Mod/SKSE/Plugins the climb tests Plugins,
		// SKSE, Mod and, at level 3, Staging.
		for (int level = 0; level <= staging_levels_up; ++level) {
			if (is_file(find_ignoring_case(folder, staging_mark))) {
				return folder;
			}
			if (!folder.has_relative_path()) {
				break;
			}
			folder = folder.parent_path();
		}
		return std::nullopt;
	}

	std::optional<std::string> vortex_deployment_mark(const std::filesystem::path& a_game)
	{
		constexpr std::array<std::string_view, 3> marks{"__folder_managed_by_vortex", "Data/__folder_managed_by_vortex",
		                                                "Data/vortex.deployment.json"};
		for (const auto mark : marks) {
			if (is_file(find_ignoring_case(a_game, mark))) {
				return std::string{mark};
			}
		}
		return std::nullopt;
	}
} // namespace tcmwd::check
