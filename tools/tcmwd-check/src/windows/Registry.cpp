/*
 * Gathers from the registry and the known folders the places where Steam, the game and Mod
 * Organizer's data may lie. Each place carries a text naming its source and a path that is absent
 * when nothing was found, so a caller can also tell where the search came up empty. Keys are
 * opened through a small owning class, values are read by one function, and nothing here checks
 * that a path exists.
 */
#include <windows.h>
// shlobj.h and knownfolders.h need the declarations of windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/Files.h"
#include "games/GameSearch.h"

namespace tcmwd::check
{
	namespace
	{
		// The game, Steam and GOG are 32-bit installers: their keys live in the registry's 32-bit view.
		constexpr REGSAM read_32bit_view = KEY_READ | KEY_WOW64_32KEY;

		// Where to read one value, and the source text its Place will show.
		struct RegistryValue
		{
			HKEY hive;
			const wchar_t* key;
			const wchar_t* value;
			const char* source;
		};

		const RegistryValue steam_roots[]{
		    {HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath",
		     "Steam (registry HKCU\\Software\\Valve\\Steam, SteamPath)"},
		    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", L"InstallPath",
		     "Steam (registry HKLM\\SOFTWARE\\Valve\\Steam, InstallPath)"},
		};

		const RegistryValue game_hints[]{
		    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Bethesda Softworks\\Skyrim Special Edition", L"Installed Path",
		     "registry HKLM\\SOFTWARE\\Bethesda Softworks\\Skyrim Special Edition, Installed Path"},
		    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Bethesda Softworks\\Skyrim VR", L"Installed Path",
		     "registry HKLM\\SOFTWARE\\Bethesda Softworks\\Skyrim VR, Installed Path"},
		};

		constexpr const wchar_t* gog_games = L"SOFTWARE\\GOG.com\\Games";
		constexpr const char* gog_source = "GOG (registry HKLM\\SOFTWARE\\GOG.com\\Games)";
		// In characters, with the terminator: a registry key's name has at most 255.
		constexpr DWORD key_name_limit = 256;

		// Opens a key for reading and closes it at the end of its scope. A key that could not be
		// opened tests false, and read_text then yields nothing, so callers need no check of their
		// own.
		class Key
		{
		public:
			Key(HKEY a_hive, const wchar_t* a_path)
			{
				if (RegOpenKeyExW(a_hive, a_path, 0, read_32bit_view, &_key) != ERROR_SUCCESS) {
					_key = nullptr;
				}
			}
			~Key()
			{
				if (_key) {
					RegCloseKey(_key);
				}
			}
			Key(const Key&) = delete;
			Key& operator=(const Key&) = delete;

			[[nodiscard]] explicit operator bool() const noexcept { return _key != nullptr; }
			[[nodiscard]] HKEY get() const noexcept { return _key; }

		private:
			HKEY _key{nullptr};
		};

		// A text value (an expandable one comes expanded); absent when missing, of another type or empty.
		[[nodiscard]] std::optional<std::wstring> read_text(const Key& a_key, const wchar_t* a_value)
		{
			if (!a_key) {
				return std::nullopt;
			}
			std::wstring text;
			// The first round has no buffer and only learns the size; the next reads into one. If
			// the value grew in between, ERROR_MORE_DATA brings the new size and another round.
			for (;;) {
				DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
				const auto result = RegGetValueW(a_key.get(), nullptr, a_value, RRF_RT_REG_SZ, nullptr,
				                                 text.empty() ? nullptr : text.data(), &bytes);
				if (result == ERROR_SUCCESS && !text.empty()) {
					// The size counts bytes and includes the terminator. "C:\Games" takes 18
					// bytes: the buffer gets 10 characters, the result is cut to 9, and dropping
					// the trailing zero leaves 8.
					text.resize(bytes / sizeof(wchar_t));
					while (!text.empty() && text.back() == L'\0') {
						text.pop_back();
					}
					return text.empty() ? std::nullopt : std::optional{text};
				}
				if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) {
					return std::nullopt;
				}
				if (bytes == 0) {
					return std::nullopt;
				}
				// The size asked for, and room for a terminator the value may lack.
				text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
			}
		}

		[[nodiscard]] std::string utf8(const std::wstring& a_text)
		{
			// The qualified name is needed: a plain utf8 would find this function again, since a
			// path converts to a wstring, and recurse without end.
			return tcmwd::check::utf8(std::filesystem::path{a_text});
		}

		// A missing key or value still gives a Place, with its source and no path.
		[[nodiscard]] Place place_of(const RegistryValue& a_value)
		{
			const Key key{a_value.hive, a_value.key};
			const auto text = read_text(key, a_value.value);
			return {a_value.source, text ? std::optional<std::filesystem::path>{*text} : std::nullopt};
		}

		// Adds one Place for each subkey under the GOG key, even one without a path, or a single
		// Place without a path when there are no subkeys or the key is missing.
		void add_gog_games(std::vector<Place>& a_out)
		{
			const Key games{HKEY_LOCAL_MACHINE, gog_games};
			bool any = false;
			for (DWORD index = 0; games; ++index) {
				std::wstring name(key_name_limit, L'\0');
				// Set anew each round: the call takes the buffer's size here and overwrites it
				// with the name's length, without the terminator.
				DWORD length = key_name_limit;
				if (RegEnumKeyExW(games.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
				    ERROR_SUCCESS) {
					break;
				}
				name.resize(length);
				// Opened relative to the parent key, so the subkey's name is enough.
				const Key game{games.get(), name.c_str()};
				const auto path = read_text(game, L"path");
				const auto title = read_text(game, L"gameName");
				auto source = fmt::format("GOG ({}, registry HKLM\\SOFTWARE\\GOG.com\\Games\\{})",
				                          title ? utf8(*title) : std::string{"no name"}, utf8(name));
				a_out.push_back({std::move(source), path ? std::optional<std::filesystem::path>{*path} : std::nullopt});
				any = true;
			}
			if (!any) {
				a_out.push_back({gog_source, std::nullopt});
			}
		}
	} // namespace

	SearchPlaces installed_places()
	{
		SearchPlaces places;
		for (const auto& value : steam_roots) {
			places.steam_roots.push_back(place_of(value));
		}
		// The game's own keys go in before the GOG entries, so the list's order is fixed.
		for (const auto& value : game_hints) {
			places.game_folders.push_back(place_of(value));
		}
		add_gog_games(places.game_folders);
		// Mod Organizer's global instances lie in the user's local application data.
		PWSTR text = nullptr;
		if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &text) == S_OK && text) {
			places.local_app_data.push_back({"local application data", std::filesystem::path{std::wstring{text}}});
		}
		// The text is the caller's to free whether or not the call succeeded; freeing null does
		// nothing.
		CoTaskMemFree(text);
		return places;
	}
} // namespace tcmwd::check
