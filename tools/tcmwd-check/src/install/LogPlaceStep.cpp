#include "install/LogPlaceStep.h"

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "Hooks/PluginIds.h"
#include "REL/AddressLibrary.h"
#include "REL/GameNames.h"
#include "SKSE/LogPlace.h"
#include "base/Files.h"
#include "base/Program.h"
#include "base/Utf8.h"
#include "games/Steam.h"
#include "games/WinePrefix.h"
#include "install/Check.h"
#include "install/PluginName.h"

namespace tcmwd::check
{
	namespace
	{
		// The game's folder name never needs more room than a path has.
		constexpr std::size_t folder_name_limit = 260;

#ifdef _WIN32
		constexpr bool proton_possible = false;
#else
		constexpr bool proton_possible = true;
#endif

		// The game's own folder name, as the executable holds it before it runs.
		[[nodiscard]] std::optional<std::string> stored_folder_name(const PeImage& a_image, std::uint64_t a_offset)
		{
			const auto pointer = a_image.u64_at_rva(a_offset);
			if (!pointer || *pointer < a_image.image_base()) {
				return std::nullopt;
			}
			auto text = a_image.c_string_at_rva(*pointer - a_image.image_base(), folder_name_limit);
			if (!text || text->empty()) {
				return std::nullopt;
			}
			return text;
		}

		// A GOG install is known by the files GOG puts beside the game: goggame-<number>.info.
		[[nodiscard]] std::optional<std::string> gog_file(Listings& a_listings)
		{
			for (const auto& entry : a_listings.folder("").entries()) {
				const auto& name = entry.name;
				if (name.size() > 13 && same_ignoring_case(name.substr(0, 8), "goggame-") &&
				    same_ignoring_case(name.substr(name.size() - 5), ".info")) {
					return name;
				}
			}
			return std::nullopt;
		}

		// The name the game gives its folder under My Games, and why the log lies where it does;
		// absent under VR and where the game gives none.
		[[nodiscard]] std::pair<std::optional<std::string>, std::string>
		game_folder_name(Listings& a_listings, const GameExecutable& a_game, const LibraryResult* a_library)
		{
			if (a_game.runtime == REL::Runtime::VR) {
				return {std::nullopt, "Skyrim VR's folder"};
			}
			const auto id = Hooks::ids::log_folder_name.for_runtime(a_game.runtime);
			const auto offset = a_library ? REL::find_offset(a_library->table, id) : std::nullopt;
			if (!offset) {
				return {std::nullopt, fmt::format("the fallback folder: the address library lacks id {}", id)};
			}
			if (auto name = stored_folder_name(a_game.image, *offset)) {
				return {std::move(*name), fmt::format("the game's own name, from {}", a_game.name)};
			}
			// The executable fills the name in while it runs: GOG's build its own.
			if (const auto gog = gog_file(a_listings)) {
				return {std::string{REL::game::gog_log_folder},
				        fmt::format("a GOG install, recognised by its {} file", visible_field(*gog))};
			}
			return {std::string{REL::game::se_log_folder},
			        "the name the game gives it while it runs; a GOG install, recognised by its goggame-*.info "
			        "file, would use \"" +
			            std::string{REL::game::gog_log_folder} + "\""};
		}

		// On Linux the game runs in a Proton prefix next to its Steam library folder.
		// The prefix the game runs in under Linux, and the words that say where it comes from: the one a
		// launcher names, the Proton prefix beside the game's Steam library, or the prefix the game
		// folder lies in. Judged by the folder's path as it was found, never its resolved target: a
		// library on another disk reached through a link keeps its prefix beside the link.
		[[nodiscard]] std::optional<std::pair<std::filesystem::path, std::string>>
		game_prefix(const std::filesystem::path& a_gameFolder, REL::Runtime a_runtime,
		            const std::optional<std::filesystem::path>& a_prefix)
		{
			if (a_prefix) {
				return std::pair{*a_prefix, std::string{"in the game's wine prefix"}};
			}
			const auto game = absolute_as_came(a_gameFolder);
			if (const auto steamapps = steamapps_holding(game)) {
				const auto app = a_runtime == REL::Runtime::VR ? REL::game::vr_steam_app : REL::game::se_steam_app;
				const auto compatdata = find_ignoring_case(*steamapps, "compatdata");
				return std::pair{(compatdata ? *compatdata : *steamapps / "compatdata") / std::string{app} / "pfx",
				                 std::string{"under Proton"}};
			}
			if (auto prefix = prefix_around(game)) {
				return std::pair{std::move(*prefix), std::string{"in the wine prefix the game lies in"}};
			}
			return std::nullopt;
		}

		// On Linux the game runs in a wine or Proton prefix: the log is in its Windows user's Documents.
		void describe_proton_log_file(const std::filesystem::path& a_gameFolder, REL::Runtime a_runtime,
		                              const std::optional<std::filesystem::path>& a_prefix,
		                              const std::filesystem::path& a_relative, bool a_say, LogPlace& a_out)
		{
			if (!proton_possible) {
				return;
			}
			const auto prefix = game_prefix(a_gameFolder, a_runtime, a_prefix);
			if (!prefix) {
				if (!a_say) {
					return;
				}
				a_out.lines.push_back(
				    {"log file", Severity::note,
				     "under Linux the log is in the Documents folder of the Windows user of the game's wine or "
				     "Proton prefix (drive_c/users/<user>/Documents); this folder is not in a Steam library, so "
				     "its prefix is not known"});
				return;
			}
			const auto& [folder, how] = *prefix;
			auto user = windows_user_folder(folder, user_name());
			if (!user && how == "under Proton") {
				// Proton makes its one user, steamuser, when the game first starts.
				user = folder / "drive_c" / "users" / "steamuser";
			}
			if (!user) {
				if (a_say) {
					a_out.lines.push_back(
					    {"log file", Severity::note,
					     fmt::format("{} {}: the prefix holds no Windows user's folder (drive_c/users/<user>) yet; the "
					                 "log will be in that user's Documents folder once the game has started",
					                 how, utf8(folder))});
				}
				return;
			}
			const auto file = *user / "Documents" / a_relative;
			a_out.proton_file = file;
			if (a_say) {
				a_out.lines.push_back(
				    {"log file", Severity::ok, fmt::format("{}: {}", how, visible_field(utf8(file)))});
			}
		}
	} // namespace

	LogPlace find_log_place(Listings& a_listings, const GameExecutable& a_game, const LibraryResult* a_library,
	                        const std::optional<std::filesystem::path>& a_prefix, bool a_say)
	{
		LogPlace out;
		const auto [named, why] = game_folder_name(a_listings, a_game, a_library);
		std::optional<std::filesystem::path> folder;
		if (named) {
			folder = path_from_utf8(*named).value_or("?");
		}
		const auto relative = SKSE::log::log_file_in(SKSE::log::log_folder_in({}, a_game.runtime, folder), plugin_name);
		if (const auto documents = documents_folder()) {
			// Windows: the Documents known folder, wherever OneDrive or a redirection keeps it.
			out.file = utf8(*documents / relative);
		} else {
			std::vector<std::string> parts{"Documents"};
			for (const auto& part : relative) {
				parts.push_back(utf8(part));
			}
			out.file = fmt::format("{}", fmt::join(parts, "\\"));
		}
		if (a_say) {
			out.lines.push_back({"log file", Severity::ok, fmt::format("{} ({})", visible_field(out.file), why)});
		}
		describe_proton_log_file(a_listings.game_folder(), a_game.runtime, a_prefix, relative, a_say, out);
		return out;
	}
} // namespace tcmwd::check
