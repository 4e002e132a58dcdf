#include "games/GameSearch.h"

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "base/Files.h"
#include "base/Utf8.h"
#include "games/Steam.h"

namespace tcmwd::check
{
	namespace
	{
		struct HomeSteam
		{
			std::string_view source;
			std::string_view relative;
		};

		constexpr std::array<HomeSteam, 5> home_steam_folders{{
		    {"Steam", ".local/share/Steam"},
		    {"Steam", ".steam/steam"},
		    {"Steam (Flatpak)", ".var/app/com.valvesoftware.Steam/.local/share/Steam"},
		    {"Steam (Flatpak)", ".var/app/com.valvesoftware.Steam/data/Steam"},
		    {"Steam (Snap)", "snap/steam/common/.local/share/Steam"},
		}};

		[[nodiscard]] bool is_folder(const std::filesystem::path& a_path)
		{
			std::error_code error;
			return std::filesystem::is_directory(a_path, error);
		}

		// The same folder reached through a link, another letter case of a drive or a trailing
		// separator is one folder.
		[[nodiscard]] std::filesystem::path identity(const std::filesystem::path& a_folder)
		{
			std::error_code error;
			auto canonical = std::filesystem::canonical(a_folder, error);
			if (error) {
				canonical = a_folder.lexically_normal();
			}
#ifdef _WIN32
			auto text = canonical.wstring();
			std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) {
				return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
			});
			return text;
#else
			return canonical;
#endif
		}

		class Search
		{
		public:
			void steam_root(const Place& a_root)
			{
				if (!a_root.path) {
					_result.looked.push_back(fmt::format("{}: not set", a_root.source));
					return;
				}
				if (!is_folder(*a_root.path)) {
					_result.looked.push_back(
					    fmt::format("{}: {} (no such folder)", a_root.source, visible_field(utf8(*a_root.path))));
					return;
				}
				if (!first_time(_roots, *a_root.path)) {
					return;
				}
				const auto libraries = steam_libraries(*a_root.path);
				refused(a_root.source, libraries.refused);
				if (libraries.skipped > 0) {
					_result.looked.push_back(
					    fmt::format("{}: steamapps/libraryfolders.vdf lists {} more libraries than "
					                "the {} looked at; those were skipped",
					                a_root.source, libraries.skipped, libraries_per_file));
				}
				for (const auto& library : libraries.found) {
					if (!first_time(_libraries, library)) {
						continue;
					}
					const auto before = _result.games.size();
					const auto games = steam_games_in(library);
					refused(a_root.source, games.refused);
					for (const auto& game : games.found) {
						candidate(game.folder, fmt::format("{}, library {}, app {}", a_root.source,
						                                   visible_field(utf8(library)), game.app));
					}
					if (_result.games.size() == before) {
						_result.looked.push_back(
						    fmt::format("{}: library {} (no Skyrim Special Edition or Skyrim VR installed there)",
						                a_root.source, visible_field(utf8(library))));
					}
				}
			}

			void game_folder(const Place& a_hint)
			{
				if (!a_hint.path) {
					_result.looked.push_back(fmt::format("{}: not set", a_hint.source));
					return;
				}
				if (!candidate(*a_hint.path, a_hint.source)) {
					_result.looked.push_back(fmt::format("{}: {} (no {} or {} there)", a_hint.source,
					                                     visible_field(utf8(*a_hint.path)), REL::game::se_executable,
					                                     REL::game::vr_executable));
				}
			}

			// One place that cannot be searched (a name the system cannot take) spoils no other.
			template <class Look> void on_its_own(const Place& a_place, Look a_look)
			{
				try {
					a_look(a_place);
				} catch (const std::exception& e) {
					_result.looked.push_back(fmt::format("{}: {} (could not be searched: {})", a_place.source,
					                                     a_place.path ? visible_field(utf8(*a_place.path)) : "",
					                                     visible_field(e.what())));
				}
			}

			SearchResult take() { return std::move(_result); }

		private:
			void refused(const std::string& a_source, const std::vector<std::string>& a_lines)
			{
				for (const auto& line : a_lines) {
					_result.looked.push_back(fmt::format("{}: {} refused", a_source, line));
				}
			}

			// Whether the folder holds a game (found now or before).
			bool candidate(const std::filesystem::path& a_folder, std::string a_foundBy)
			{
				if (!holds_game_executable(a_folder)) {
					return false;
				}
				if (first_time(_games, a_folder)) {
					std::error_code error;
					auto canonical = std::filesystem::canonical(a_folder, error);
					_result.games.push_back({error ? a_folder : std::move(canonical), std::move(a_foundBy)});
				}
				return true;
			}

			// Whether no folder of the same identity was met before; the sets are hashed, since a
			// library list may be long.
			using Seen = std::unordered_set<std::filesystem::path::string_type>;
			[[nodiscard]] static bool first_time(Seen& a_seen, const std::filesystem::path& a_folder)
			{
				return a_seen.insert(identity(a_folder).native()).second;
			}

			SearchResult _result;
			Seen _roots;
			Seen _libraries;
			Seen _games;
		};
	} // namespace

	bool holds_game_executable(const std::filesystem::path& a_folder)
	{
		if (!is_folder(a_folder)) {
			return false;
		}
		return std::any_of(REL::game::executables.begin(), REL::game::executables.end(), [&](std::string_view a_name) {
			const auto file = find_ignoring_case(a_folder, a_name);
			std::error_code error;
			return file && std::filesystem::is_regular_file(*file, error);
		});
	}

	SearchResult find_games(const SearchPlaces& a_places)
	{
		Search search;
		for (const auto& root : a_places.steam_roots) {
			search.on_its_own(root, [&](const Place& a_root) { search.steam_root(a_root); });
		}
		for (const auto& hint : a_places.game_folders) {
			search.on_its_own(hint, [&](const Place& a_hint) { search.game_folder(a_hint); });
		}
		return search.take();
	}

	SearchPlaces home_places(const std::filesystem::path& a_home)
	{
		SearchPlaces places;
		for (const auto& steam : home_steam_folders) {
			places.steam_roots.push_back({std::string{steam.source}, a_home / std::filesystem::path{steam.relative}});
		}
		return places;
	}
} // namespace tcmwd::check
