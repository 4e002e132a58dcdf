// The installed games as the registry names them, in the registry of the test run's own prefix.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Child.h"
#include "FakeRegistry.h"
#include "GameFolder.h"
#include "games/GameSearch.h"

using namespace tcmwd::check;
using tcmwd::check::test::Child;
using tcmwd::check::test::FakeRegistry;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::Start;
using tcmwd::check::test::utf8;
using tcmwd::check::test::vdf_path;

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
