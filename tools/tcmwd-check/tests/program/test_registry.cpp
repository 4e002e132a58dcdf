// The installed games as the registry names them, in the registry of the test run's own prefix.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Child.h"
#include "GameFolder.h"
#include "GameSearch.h"

using namespace tcmwd::check;
using tcmwd::check::test::Child;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::Start;
using tcmwd::check::test::utf8;
using tcmwd::check::test::vdf_path;

namespace
{
	struct FakeValue
	{
		HKEY hive;
		std::wstring key;
		std::wstring value;
		std::wstring data;
	};

	// Registry keys made for one test in the 32-bit view, removed afterwards; a key that existed
	// before is never touched.
	class FakeRegistry
	{
	public:
		~FakeRegistry()
		{
			for (auto it = _created.rbegin(); it != _created.rend(); ++it) {
				RegDeleteKeyExW(it->first, it->second.c_str(), KEY_WOW64_32KEY, 0);
			}
		}

		// The topmost key of the path that does not exist yet is the one to remove.
		bool set(const FakeValue& a_value, const std::wstring& a_owned)
		{
			HKEY probe = nullptr;
			if (RegOpenKeyExW(a_value.hive, a_owned.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &probe) == ERROR_SUCCESS) {
				RegCloseKey(probe);
				return false;
			}
			HKEY key = nullptr;
			if (RegCreateKeyExW(a_value.hive, a_value.key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
			                    &key, nullptr) != ERROR_SUCCESS) {
				return false;
			}
			// Deepest first at removal: the value's own key, then each parent up to the owned one.
			for (auto path = a_value.key; path.size() >= a_owned.size(); path = path.substr(0, path.rfind(L'\\'))) {
				_created.insert(_created.begin() + static_cast<std::ptrdiff_t>(_owned_count), {a_value.hive, path});
				if (path == a_owned) {
					break;
				}
			}
			_owned_count = _created.size();
			const auto bytes = static_cast<DWORD>((a_value.data.size() + 1) * sizeof(wchar_t));
			const auto result = RegSetValueExW(key, a_value.value.c_str(), 0, REG_SZ,
			                                   reinterpret_cast<const BYTE*>(a_value.data.c_str()), bytes);
			RegCloseKey(key);
			return result == ERROR_SUCCESS;
		}

	private:
		std::vector<std::pair<HKEY, std::wstring>> _created;
		std::size_t _owned_count{0};
	};

} // namespace

TEST(CheckRegistry, SteamGogAndBethesdaKeysLeadToTheGames)
{
	GameFolder root;
	// Steam's own key names its root, whose library list names a second library.
	const auto library = root.path() / L"Bibliothèque";
	root.write("Steam/steamapps/libraryfolders.vdf",
	           "\"LibraryFolders\"\n{\n\t\"1\"\t\t\"" + vdf_path(library) + "\"\n}\n");
	// The helpers take narrow names, which Windows reads in its code page: the folder gets its name after.
	root.write("Library/steamapps/appmanifest_611670.acf",
	           std::string_view{"\"AppState\" { \"installdir\" \"SkyrimVR\" }"});
	tcmwd::check::test::PeOptions vr;
	vr.product_version = "1.4.15.0";
	root.write_exe("Library/steamapps/common/SkyrimVR/SkyrimVR.exe", vr);
	std::filesystem::rename(root.path() / "Library", library);
	root.write_exe("GOG Skyrim/SkyrimSE.exe");

	FakeRegistry registry;
	const bool clean =
	    registry.set({HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", (root.path() / L"Steam").wstring()},
	                 L"Software\\Valve") &&
	    registry.set({HKEY_LOCAL_MACHINE, L"SOFTWARE\\Bethesda Softworks\\Skyrim Special Edition", L"Installed Path",
	                  (root.path() / L"Old Skyrim").wstring()},
	                 L"SOFTWARE\\Bethesda Softworks") &&
	    registry.set({HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games\\1711230643", L"path",
	                  (root.path() / L"GOG Skyrim").wstring()},
	                 L"SOFTWARE\\GOG.com");
	if (!clean) {
		GTEST_SKIP() << "the prefix has Steam, Bethesda or GOG keys of its own, or its registry cannot be written";
	}

	// Written through the 32-bit view, the keys sit where 32-bit installers put them.
	HKEY redirected = nullptr;
	ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1711230643", 0,
	                        KEY_READ | KEY_WOW64_64KEY, &redirected),
	          ERROR_SUCCESS);
	RegCloseKey(redirected);

	const auto places = installed_places();
	ASSERT_EQ(places.steam_roots.size(), 2u);
	EXPECT_EQ(places.steam_roots[0].path, root.path() / L"Steam");
	EXPECT_EQ(places.steam_roots[1].path, std::nullopt) << "HKLM\\SOFTWARE\\Valve\\Steam is not set";
	const auto result = find_games(places);
	ASSERT_EQ(result.games.size(), 2u);
	EXPECT_EQ(result.games[0].folder.filename(), L"SkyrimVR");
	EXPECT_EQ(result.games[0].found_by,
	          "Steam (registry HKCU\\Software\\Valve\\Steam, SteamPath), library " + utf8(library) + ", app 611670");
	EXPECT_EQ(result.games[1].folder.filename(), L"GOG Skyrim");
	EXPECT_EQ(result.games[1].found_by, "GOG (no name, registry HKLM\\SOFTWARE\\GOG.com\\Games\\1711230643)");
	EXPECT_NE(std::find(result.looked.begin(), result.looked.end(),
	                    "registry HKLM\\SOFTWARE\\Bethesda Softworks\\Skyrim Special Edition, Installed Path: " +
	                        utf8(root.path() / L"Old Skyrim") + " (no SkyrimSE.exe or SkyrimVR.exe there)"),
	          result.looked.end());

	// The program itself, started where no game is, checks both and says which is which.
	Child child{Start::own_console, L"--no-wait"};
	EXPECT_EQ(child.finish(), 1u) << child.output();
	const auto out = child.output();
	EXPECT_NE(out.find("Game 1 of 2:\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Game 2 of 2:\n"), std::string::npos) << out;
	EXPECT_NE(out.find("[ok] executable: SkyrimVR.exe"), std::string::npos) << out;
	// Piped output is UTF-8.
	EXPECT_NE(out.find(utf8(library)), std::string::npos) << out;
}
