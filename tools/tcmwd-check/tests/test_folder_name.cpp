// A folder's name made plain, as players type it: with a trailing separator, with "." and "..",
// a root, a share, a name the system takes as it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/FolderName.h"

using tcmwd::check::plain_folder;

namespace
{
	struct Case
	{
		std::string named;
		std::string plain;
	};

	[[nodiscard]] std::string plain_text(const std::string& a_named)
	{
		const auto plain = plain_folder(std::filesystem::path{std::u8string{a_named.begin(), a_named.end()}});
		const auto text = plain.u8string();
		return {text.begin(), text.end()};
	}
} // namespace

TEST(PlainFolder, DropsTheTrailingSeparatorButNeverARoots)
{
	const std::vector<Case> cases{
#ifdef _WIN32
	    {"C:\\Games\\Skyrim Special Edition\\", "C:\\Games\\Skyrim Special Edition"},
	    {"C:\\Games\\Skyrim Special Edition\\Data\\SKSE\\Plugins\\\\",
	     "C:\\Games\\Skyrim Special Edition\\Data\\SKSE\\Plugins"},
	    {"C:/Games/Skyrim/Data/", "C:\\Games\\Skyrim\\Data"},
	    {"C:\\Games\\Skyrim\\Data\\SKSE\\Plugins\\..\\..\\", "C:\\Games\\Skyrim\\Data"},
	    {"C:\\Games\\.\\Skyrim\\.", "C:\\Games\\Skyrim"},
	    {"steamapps\\common\\", "steamapps\\common"},
	    {"C:\\", "C:\\"},
	    {"C:\\Games\\..\\", "C:\\"},
	    {"C:", "C:"},
	    // A share is part of the root: its separators stay, and ".." stops at it.
	    {"\\\\server\\share\\", "\\\\server\\share\\"},
	    {"\\\\server\\share", "\\\\server\\share"},
	    {"\\\\server\\share\\Skyrim\\", "\\\\server\\share\\Skyrim"},
	    {"\\\\server\\share\\Skyrim\\Data\\..\\..\\..\\", "\\\\server\\share\\"},
	    {"//server/share/Skyrim/", "\\\\server\\share\\Skyrim"},
	    {"\\\\.\\C:\\Games\\..\\Skyrim\\", "\\\\.\\C:\\Skyrim"},
	    {"\\\\?\\UNC\\server\\share\\Skyrim\\", "\\\\?\\UNC\\server\\share\\Skyrim\\"},
	    // The system takes these as they are: "." and ".." are names there.
	    {"\\\\?\\C:\\Games\\Skyrim\\", "\\\\?\\C:\\Games\\Skyrim\\"},
	    {"\\\\?\\C:\\Games\\..\\Skyrim", "\\\\?\\C:\\Games\\..\\Skyrim"},
#else
	    {"/games/Skyrim Special Edition/", "/games/Skyrim Special Edition"},
	    {"/games/Skyrim Special Edition/Data/SKSE/Plugins//", "/games/Skyrim Special Edition/Data/SKSE/Plugins"},
	    {"/games/Skyrim/Data/SKSE/Plugins/../../", "/games/Skyrim/Data"},
	    {"/games/./Skyrim/.", "/games/Skyrim"},
	    {"steamapps/common/", "steamapps/common"},
	    {"/", "/"},
	    {"/games/../", "/"},
	    // A backslash is a letter of a Linux name.
	    {"Skyrim\\", "Skyrim\\"},
#endif
	    {".", "."},
	    {"./", "."},
	    {"..", ".."},
	    {"../", ".."},
	    {"Data/..", "."},
	    {"", ""},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(plain_text(c.named), c.plain) << c.named;
	}
}

// The walk up from a folder, name by name to its root and no further; on Windows from the roots
// the standard library's port does not know as roots.
TEST(PlainFolder, TheWalkUpStopsAtTheRoot)
{
	struct Walk
	{
		std::string from;
		std::vector<std::string> above; // each folder above, up to the root
	};
	const std::vector<Walk> walks{
#ifdef _WIN32
	    {"C:\\Games\\Skyrim", {"C:\\Games", "C:\\"}},
	    {"\\\\?\\C:\\Games\\Skyrim", {"\\\\?\\C:\\Games", "\\\\?\\C:\\"}},
	    {"\\\\?\\C:\\Games\\Skyrim\\", {"\\\\?\\C:\\Games", "\\\\?\\C:\\"}},
	    {"\\\\?\\UNC\\server\\share\\Games\\Skyrim",
	     {"\\\\?\\UNC\\server\\share\\Games", "\\\\?\\UNC\\server\\share\\"}},
	    {"\\\\.\\C:\\Games\\Skyrim", {"\\\\.\\C:\\Games", "\\\\.\\C:\\"}},
	    {"\\\\server\\share\\Games\\Skyrim", {"\\\\server\\share\\Games", "\\\\server\\share\\"}},
	    {"\\\\server\\share", {}},
	    {"\\\\?\\C:\\", {}},
#else
	    {"/games/Skyrim", {"/games", "/"}},
	    {"/", {}},
#endif
	};
	for (const auto& walk : walks) {
		auto folder = std::optional{std::filesystem::path{std::u8string{walk.from.begin(), walk.from.end()}}};
		EXPECT_TRUE(tcmwd::check::is_absolute_name(*folder)) << walk.from;
		std::vector<std::string> above;
		while ((folder = tcmwd::check::folder_above(*folder)) && above.size() <= walk.above.size()) {
			const auto text = folder->u8string();
			above.emplace_back(text.begin(), text.end());
		}
		EXPECT_EQ(above, walk.above) << walk.from;
		// Absolute as it is: the current folder is not put in front of it.
		const auto absolute =
		    tcmwd::check::absolute_folder(std::filesystem::path{std::u8string{walk.from.begin(), walk.from.end()}});
		const auto text = absolute.u8string();
		EXPECT_EQ(std::string(text.begin(), text.end()), plain_text(walk.from)) << walk.from;
	}
	EXPECT_FALSE(tcmwd::check::is_absolute_name(std::filesystem::path{"Data/SKSE"}));
}

#ifndef _WIN32
// A link is followed by the system, never resolved here: ".." from a link's folder is the folder
// the player came through.
TEST(PlainFolder, IsNeverCanonical)
{
	const auto root =
	    std::filesystem::temp_directory_path() /
	    ("tcmwd-check-plain-" +
	     std::to_string(std::hash<std::string>{}(testing::UnitTest::GetInstance()->current_test_info()->name())));
	std::filesystem::remove_all(root);
	std::filesystem::create_directories(root / "elsewhere" / "Plugins");
	std::filesystem::create_directories(root / "game" / "Data");
	std::filesystem::create_directory_symlink(root / "elsewhere" / "Plugins", root / "game" / "Data" / "Plugins");
	EXPECT_EQ(plain_folder(root / "game" / "Data" / "Plugins" / ".." / ""), root / "game" / "Data");
	std::filesystem::remove_all(root);
}
#endif
