/*
 * Searches around one folder in a fixed order: the folder itself, then the folders above it, then
 * the children of a Steam library's common folder. The first stage that finds a game ends the
 * search, so only the last one can return several. A second search makes a similar climb, but
 * looks for the plugin's file instead of a game executable. Both climb by name from an absolute
 * form of the folder.
 */
#include "cli/GameFolders.h"

#include <algorithm>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/Files.h"
#include "base/FolderListing.h"
#include "base/RegularFile.h"
#include "cli/FolderName.h"

namespace tcmwd::check
{
	namespace
	{
		// SKSE/Plugins lies this far inside a mod's folder.
		constexpr int mod_levels_up = 2;

		[[nodiscard]] bool is_folder(const std::optional<std::filesystem::path>& a_path)
		{
			// The error_code overload does not throw for a path that cannot be examined; such a
			// path counts as no folder.
			std::error_code error;
			return a_path && std::filesystem::is_directory(*a_path, error);
		}

		// A Steam library's common folder, named itself, by its steamapps folder or by the library's root.
		struct CommonFolder
		{
			std::filesystem::path path;
			std::string what; // the found-by words after the folder's name
		};

		[[nodiscard]] std::optional<CommonFolder> common_folder_of(const std::filesystem::path& a_folder,
		                                                           std::string_view a_how, std::string_view a_shown)
		{
			// A folder called "common" is accepted by its name alone; its contents are judged
			// later, when its children are walked.
			const auto name = utf8(a_folder.filename());
			if (same_ignoring_case(name, "common")) {
				return CommonFolder{a_folder,
				                    fmt::format("in {}, {}, a Steam library's common folder", a_how, a_shown)};
			}
			if (same_ignoring_case(name, "steamapps")) {
				if (auto common = find_ignoring_case(a_folder, "common"); is_folder(common)) {
					return CommonFolder{*common, fmt::format("in the common folder of {}, {}, a Steam library's "
					                                         "steamapps folder",
					                                         a_how, a_shown)};
				}
			}
			// Tried last and whatever the folder is called, because a library's root can have any
			// name.
			if (auto common = find_ignoring_case(a_folder, "steamapps/common"); is_folder(common)) {
				return CommonFolder{*common,
				                    fmt::format("in steamapps/common of {}, {}, a Steam library", a_how, a_shown)};
			}
			return std::nullopt;
		}

		// The folder named, where a folder above it holds the game: what it holds, or that it cannot be
		// looked into (then whether it holds an executable is not known).
		[[nodiscard]] std::string named_folder_words(const std::filesystem::path& a_folder)
		{
			const FolderListing listing{a_folder};
			return listing.state() == FolderState::unreadable
			           ? fmt::format("which cannot be looked into ({})", system_words(listing.error()))
			           : std::string{"which holds no game executable"};
		}
	} // namespace

	std::vector<FoundGame> game_folders_near(const std::filesystem::path& a_folder, std::string_view a_how,
	                                         std::string_view a_shown)
	{
		if (holds_game_executable(a_folder)) {
			return {{a_folder, std::string{a_how}}};
		}
		// A relative name such as "Data" would run out of parents at once, so the climb starts
		// from the absolute form.
		const auto start = absolute_folder(a_folder);
		auto above = std::optional{start};
		// The assignment in the condition ends the climb at a root, before an absent value could
		// be dereferenced. From Game/Data/SKSE/Plugins, level 1 is SKSE, level 2 is Data and level
		// 3 is Game.
		for (int level = 1; level <= levels_up && (above = folder_above(*above)); ++level) {
			if (holds_game_executable(*above)) {
				return {{*above, fmt::format("{} level{} above {}, {}, {}", level, level == 1 ? "" : "s", a_how,
				                             a_shown, named_folder_words(a_folder))}};
			}
		}
		std::vector<FoundGame> below;
		if (const auto common = common_folder_of(start, a_how, a_shown)) {
			std::error_code error;
			// increment(error) is used because ++ would throw. An error ends the walk, and the
			// games found before it are kept.
			for (std::filesystem::directory_iterator it{common->path, error}, end; !error && it != end;
			     it.increment(error)) {
				if (holds_game_executable(it->path())) {
					below.push_back({it->path(), common->what});
				}
			}
			// Directory iteration has no specified order; sorting by folder keeps the result the
			// same between runs.
			std::sort(below.begin(), below.end(),
			          [](const FoundGame& a_lhs, const FoundGame& a_rhs) { return a_lhs.folder < a_rhs.folder; });
		}
		return below;
	}

	std::optional<ModFolder> mod_folder_around(const std::filesystem::path& a_folder)
	{
		const auto plugin = fmt::format("SKSE/Plugins/{}.dll", TCMWD_PLUGIN_NAME);
		auto folder = std::optional{absolute_folder(a_folder)};
		// Level 0 is the folder itself. From Mod/SKSE/Plugins the plugin is found at level 2, with
		// Mod as the current folder.
		for (int level = 0; level <= mod_levels_up && folder; ++level) {
			if (find_ignoring_case(*folder, plugin)) {
				return ModFolder{*folder, level};
			}
			folder = folder_above(*folder);
		}
		return std::nullopt;
	}
} // namespace tcmwd::check
