#include "install/Checker.h"

#include <system_error>

#include <fmt/format.h>

#include "Hooks/PluginIds.h"
#include "REL/AddressLibrary.h"
#include "REL/GameNames.h"
#include "SKSE/LogPlace.h"
#include "base/Files.h"
#include "base/Program.h"
#include "games/Steam.h"
#include "games/WinePrefix.h"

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
	} // namespace

	// The game's own folder name, as the executable holds it before it runs.
	std::optional<std::string> Checker::stored_folder_name(std::uint64_t a_offset) const
	{
		if (!_image) {
			return std::nullopt;
		}
		const auto pointer = _image->u64_at_rva(a_offset);
		if (!pointer || *pointer < _image->image_base()) {
			return std::nullopt;
		}
		auto text = _image->c_string_at_rva(*pointer - _image->image_base(), folder_name_limit);
		if (!text || text->empty()) {
			return std::nullopt;
		}
		return text;
	}

	// A GOG install is known by the files GOG puts beside the game: goggame-<number>.info.
	std::optional<std::string> Checker::gog_file() const
	{
		std::error_code error;
		for (std::filesystem::directory_iterator it{_options.folder, error}, end; !error && it != end;
		     it.increment(error)) {
			const auto name = utf8(it->path().filename());
			if (name.size() > 13 && same_ignoring_case(name.substr(0, 8), "goggame-") &&
			    same_ignoring_case(name.substr(name.size() - 5), ".info")) {
				return name;
			}
		}
		return std::nullopt;
	}

	// The name the game gives its folder under My Games, and why the log lies where it does;
	// absent under VR and where the game gives none.
	std::pair<std::optional<std::string>, std::string> Checker::game_folder_name() const
	{
		if (_report.runtime == REL::Runtime::VR) {
			return {std::nullopt, "Skyrim VR's folder"};
		}
		const auto id = Hooks::ids::log_folder_name.for_runtime(*_report.runtime);
		const auto offset = _report.library ? REL::find_offset(_report.library->table, id) : std::nullopt;
		if (!offset) {
			return {std::nullopt, fmt::format("the fallback folder: the address library lacks id {}", id)};
		}
		if (auto name = stored_folder_name(*offset)) {
			return {std::move(*name), fmt::format("the game's own name, from {}", *_report.executable)};
		}
		// The executable fills the name in while it runs: GOG's build its own.
		if (const auto gog = gog_file()) {
			return {std::string{REL::game::gog_log_folder},
			        fmt::format("a GOG install, recognised by its {} file", *gog)};
		}
		return {std::string{REL::game::se_log_folder},
		        "the name the game gives it while it runs; a GOG install, recognised by its goggame-*.info "
		        "file, would use \"" +
		            std::string{REL::game::gog_log_folder} + "\""};
	}

	// The log's place is kept for every game whose version is known (the log command reads a
	// log a game wrote before, whatever is missing now); a_say: named in the findings too.
	void Checker::describe_log_file(bool a_say)
	{
		const auto [named, why] = game_folder_name();
		std::optional<std::filesystem::path> folder;
		if (named) {
			folder = path_from_utf8(*named).value_or("?");
		}
		const auto relative =
		    SKSE::log::log_file_in(SKSE::log::log_folder_in({}, *_report.runtime, folder), plugin_name);
		if (const auto documents = documents_folder()) {
			// Windows: the Documents known folder, wherever OneDrive or a redirection keeps it.
			_report.log_file = utf8(*documents / relative);
		} else {
			std::vector<std::string> parts{"Documents"};
			for (const auto& part : relative) {
				parts.push_back(utf8(part));
			}
			_report.log_file = fmt::format("{}", fmt::join(parts, "\\"));
		}
		if (a_say) {
			add("log file", Severity::ok, fmt::format("{} ({})", _report.log_file, why));
		}

		describe_proton_log_file(relative, a_say);
	}

	// The prefix the game runs in under Linux, and the words that say where it comes from: the one a
	// launcher names, the Proton prefix beside the game's Steam library, or the prefix the game
	// folder lies in. Judged by the folder's path as it was found, never its resolved target: a
	// library on another disk reached through a link keeps its prefix beside the link.
	std::optional<std::pair<std::filesystem::path, std::string>> Checker::game_prefix() const
	{
		if (_options.prefix) {
			return std::pair{*_options.prefix, std::string{"in the game's wine prefix"}};
		}
		const auto game = absolute_as_came(_options.folder);
		if (const auto steamapps = steamapps_holding(game)) {
			const auto app = _report.runtime == REL::Runtime::VR ? REL::game::vr_steam_app : REL::game::se_steam_app;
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
	void Checker::describe_proton_log_file(const std::filesystem::path& a_relative, bool a_say)
	{
		if (!proton_possible) {
			return;
		}
		const auto prefix = game_prefix();
		if (!prefix) {
			if (!a_say) {
				return;
			}
			add("log file", Severity::note,
			    "under Linux the log is in the Documents folder of the Windows user of the game's wine or "
			    "Proton prefix (drive_c/users/<user>/Documents); this folder is not in a Steam library, so "
			    "its prefix is not known");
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
				add("log file", Severity::note,
				    fmt::format("{} {}: the prefix holds no Windows user's folder (drive_c/users/<user>) yet; the "
				                "log will be in that user's Documents folder once the game has started",
				                how, utf8(folder)));
			}
			return;
		}
		const auto file = *user / "Documents" / a_relative;
		_report.proton_log_file = file;
		if (a_say) {
			add("log file", Severity::ok, fmt::format("{}: {}", how, utf8(file)));
		}
	}
} // namespace tcmwd::check
