/*
 * Turns lists of places into the games found there, with lines for what was looked at in vain or
 * refused. find_games hands each place to one Search object; its methods differ by kind of place,
 * but all end in candidate, which tests a folder for a game executable and records it once. The
 * sets of folders already met are shared by the whole search, so the order of the loops in
 * find_games decides which source a game found twice is credited to. launcher_prefix runs the same
 * search over the launchers alone, and home_places builds the input for a Linux home.
 */
#include "games/GameSearch.h"

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "base/Files.h"
#include "base/FolderListing.h"
#include "base/Utf8.h"
#include "games/LauncherGames.h"
#include "games/Steam.h"
#include "games/WinePrefix.h"

namespace tcmwd::check
{
	namespace
	{
		// Both views point at string literals, so the tables below own no memory; home_places
		// copies source and joins relative to the home folder.
		struct HomePlace
		{
			std::string_view source;
			std::string_view relative;
		};

		// Two rows may lead to the same folder, as when ~/.steam/steam is a link to
		// ~/.local/share/Steam; steam_root then searches the earlier row and drops the later one.
		constexpr std::array<HomePlace, 5> home_steam_folders{{
		    {"Steam", ".local/share/Steam"},
		    {"Steam", ".steam/steam"},
		    {"Steam (Flatpak)", ".var/app/com.valvesoftware.Steam/.local/share/Steam"},
		    {"Steam (Flatpak)", ".var/app/com.valvesoftware.Steam/data/Steam"},
		    {"Steam (Snap)", "snap/steam/common/.local/share/Steam"},
		}};

		constexpr std::array<HomePlace, 2> home_heroic_folders{{
		    {"Heroic", ".config/heroic"},
		    {"Heroic (Flatpak)", ".var/app/com.heroicgameslauncher.hgl/config/heroic"},
		}};

		constexpr std::array<HomePlace, 4> home_lutris_folders{{
		    {"Lutris", ".config/lutris/games"},
		    {"Lutris", ".local/share/lutris/games"},
		    {"Lutris (Flatpak)", ".var/app/net.lutris.Lutris/config/lutris/games"},
		    {"Lutris (Flatpak)", ".var/app/net.lutris.Lutris/data/lutris/games"},
		}};

		[[nodiscard]] bool is_folder(const std::filesystem::path& a_path)
		{
			// With an error_code a missing or unreadable path answers false instead of throwing.
			std::error_code error;
			return std::filesystem::is_directory(a_path, error);
		}

		// The same folder reached through a link, another letter case of a drive or a trailing
		// separator is one folder.
		[[nodiscard]] std::filesystem::path identity(const std::filesystem::path& a_folder)
		{
			std::error_code error;
			auto canonical = std::filesystem::canonical(a_folder, error);
			// canonical needs an existing folder. A missing one still gets a key from its text
			// alone: "/a/b/../c" becomes "/a/c".
			if (error) {
				canonical = a_folder.lexically_normal();
			}
#ifdef _WIN32
			// Only A to Z are folded, so "C:\Games" and "c:\games" share a key while letters
			// outside ASCII keep their case.
			auto text = canonical.wstring();
			std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) {
				return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
			});
			return text;
#else
			return canonical;
#endif
		}

		// Holds the state of one search. The place methods may run in any number and order, each
		// adding to _result; take comes last, because it moves the result out.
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
				// Asked after the folder test, so a missing root is reported each time it is
				// named, while an existing one met again is passed over without a line.
				if (!first_time(_roots, *a_root.path)) {
					return;
				}
				// The root itself comes first in the list, so a root without a library file is
				// still searched as a library.
				const auto libraries = steam_libraries(*a_root.path);
				refused(a_root.source, libraries.refused);
				if (libraries.skipped > 0) {
					_result.looked.push_back(fmt::format("{}: steamapps/libraryfolders.vdf lists {} more entries than "
					                                     "the {} libraries looked at; those were skipped",
					                                     a_root.source, libraries.skipped, libraries_per_file));
				}
				for (const auto& library : libraries.found) {
					// Several roots may list the same library; it is searched for the first of
					// them only. A missing library is recorded here too, and so reported once.
					if (!first_time(_libraries, library)) {
						continue;
					}
					if (!is_folder(library)) {
						_result.looked.push_back(fmt::format(
						    "{}: library {} is missing (the folder does not exist: a drive or SD card that is not "
						    "mounted?)",
						    a_root.source, visible_field(utf8(library))));
						continue;
					}
					const auto before = _result.games.size();
					const auto games = steam_games_in(library);
					refused(a_root.source, games.refused);
					// A manifest only names a folder, which may be gone or hold no executable;
					// candidate decides whether it becomes a game.
					for (const auto& game : games.found) {
						// Shown where it is put into a line: the JSON keeps the folder's name as it is.
						candidate(game.folder,
						          fmt::format("{}, library {}, app {}", a_root.source, utf8(library), game.app));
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
				// candidate also answers true for a folder recorded earlier, so a hint that
				// repeats a game found through Steam is not reported as empty.
				if (!candidate(*a_hint.path, a_hint.source)) {
					_result.looked.push_back(fmt::format("{}: {} (no {} or {} there)", a_hint.source,
					                                     visible_field(utf8(*a_hint.path)), REL::game::se_executable,
					                                     REL::game::vr_executable));
				}
			}

			void launcher(const Place& a_place, bool a_heroic)
			{
				if (!a_place.path || !is_folder(*a_place.path)) {
					return;
				}
				// Both launchers give the same result type, so everything after this line serves
				// either one.
				const auto games = a_heroic ? heroic_games(*a_place.path) : lutris_games(*a_place.path);
				refused(a_place.source, games.refused);
				const auto before = _result.games.size();
				for (const auto& game : games.found) {
					if (!candidate(game.folder, fmt::format("{}, {}", a_place.source, game.what), game.prefix)) {
						_result.looked.push_back(fmt::format("{}: {}, {} (no {} or {} there)", a_place.source,
						                                     game.what, visible_field(utf8(game.folder)),
						                                     REL::game::se_executable, REL::game::vr_executable));
					}
				}
				// Entries that held no game each got their own line in the loop; this one is for a
				// launcher that listed none at all.
				if (_result.games.size() == before && games.found.empty()) {
					_result.looked.push_back(
					    fmt::format("{}: {} (no game installed)", a_place.source, visible_field(utf8(*a_place.path))));
				}
			}

			void install_root(const Place& a_place)
			{
				if (!a_place.path || !is_folder(*a_place.path)) {
					return;
				}
				const FolderListing listing{*a_place.path};
				const auto before = _result.games.size();
				// Only direct subfolders are tested: under Games/Heroic, Games/Heroic/Skyrim is
				// looked at but nothing deeper. No launcher setting is at hand here, so the prefix
				// is the one prefix_around gives for the folder.
				for (const auto& entry : listing.entries()) {
					if (entry.is_folder()) {
						candidate(entry.path, a_place.source, prefix_around(entry.path));
					}
				}
				if (_result.games.size() == before) {
					_result.looked.push_back(fmt::format("{}: {} (no Skyrim Special Edition or Skyrim VR installed "
					                                     "there)",
					                                     a_place.source, visible_field(utf8(*a_place.path))));
				}
			}

			// One place that cannot be searched (a name the system cannot take) spoils no other.
			template <class Look> void on_its_own(const Place& a_place, Look a_look)
			{
				// The look writes to _result as it goes, so games and lines added before an
				// exception are kept, and the caller's loop goes on with the next place.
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
			bool candidate(const std::filesystem::path& a_folder, std::string a_foundBy,
			               std::optional<std::filesystem::path> a_prefix = std::nullopt)
			{
				// Tested before the set is touched, so _games holds only folders with a game in
				// them.
				if (!holds_game_executable(a_folder)) {
					return false;
				}
				// The first finder wins: when the folder turns up again, the later source's
				// found_by and prefix are dropped. This is why launcher_prefix cannot rely on a
				// full search.
				if (first_time(_games, a_folder)) {
					// The folder as it was found: a link on the way decides where its prefix lies.
					_result.games.push_back({a_folder, std::move(a_foundBy), std::move(a_prefix)});
				}
				return true;
			}

			// Whether no folder of the same identity was met before; the sets are hashed, since a
			// library list may be long.
			using Seen = std::unordered_set<std::filesystem::path::string_type>;
			[[nodiscard]] static bool first_time(Seen& a_seen, const std::filesystem::path& a_folder)
			{
				// Asking also records: insert reports true in second only when the key was new, so
				// a second call for the same folder answers false.
				return a_seen.insert(identity(a_folder).native()).second;
			}

			SearchResult _result;
			// Roots and libraries need separate sets because steam_libraries lists the root as a
			// library of itself; with one shared set that library would count as already searched
			// and be skipped.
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
		// One executable is enough. The name must belong to a regular file, so a folder called
		// SkyrimSE.exe does not count.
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
			// on_its_own calls the lambda before it returns, so capturing the local search by
			// reference is enough.
			search.on_its_own(root, [&](const Place& a_root) { search.steam_root(a_root); });
		}
		for (const auto& hint : a_places.game_folders) {
			search.on_its_own(hint, [&](const Place& a_hint) { search.game_folder(a_hint); });
		}
		for (const auto& config : a_places.heroic_configs) {
			search.on_its_own(config, [&](const Place& a_config) { search.launcher(a_config, true); });
		}
		for (const auto& games : a_places.lutris_games) {
			search.on_its_own(games, [&](const Place& a_games) { search.launcher(a_games, false); });
		}
		for (const auto& root : a_places.install_roots) {
			search.on_its_own(root, [&](const Place& a_root) { search.install_root(a_root); });
		}
		return search.take();
	}

	std::optional<std::filesystem::path> launcher_prefix(const SearchPlaces& a_places,
	                                                     const std::filesystem::path& a_folder)
	{
		// Only the launchers' lists are copied. In a full search a Steam root or a hint could
		// claim the folder first, and the prefix the launcher names would be lost.
		SearchPlaces launchers;
		launchers.heroic_configs = a_places.heroic_configs;
		launchers.lutris_games = a_places.lutris_games;
		// Compared by identity, so a_folder may be spelled otherwise than the launcher spells it,
		// for example through a link.
		const auto key = identity(a_folder);
		for (const auto& game : find_games(launchers).games) {
			if (game.prefix && identity(game.folder) == key) {
				return game.prefix;
			}
		}
		return std::nullopt;
	}

	// Only joins paths: "/home/u" gives "/home/u/.local/share/Steam" and so on. Whether a folder
	// exists is left to the search.
	SearchPlaces home_places(const std::filesystem::path& a_home)
	{
		SearchPlaces places;
		const auto in_home = [&](const HomePlace& a_place) -> Place {
			return {std::string{a_place.source}, a_home / std::filesystem::path{a_place.relative}};
		};
		for (const auto& steam : home_steam_folders) {
			places.steam_roots.push_back(in_home(steam));
		}
		for (const auto& heroic : home_heroic_folders) {
			places.heroic_configs.push_back(in_home(heroic));
		}
		for (const auto& lutris : home_lutris_folders) {
			places.lutris_games.push_back(in_home(lutris));
		}
		places.install_roots.push_back(in_home({"Heroic's default install folder", "Games/Heroic"}));
		// find_games does not read this list, so an entry here adds neither a game nor a line to
		// looked.
		places.wine_prefixes.push_back(in_home({"wine", ".wine"}));
		return places;
	}
} // namespace tcmwd::check
