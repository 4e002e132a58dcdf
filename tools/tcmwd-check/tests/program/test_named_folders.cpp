// The game folder named as players name it, through the real program: under Linux as a shell hands
// it over (tab completion ends a folder with '/'), under Windows from a .bat run by cmd, where a
// quoted folder ends in \" ("...\common\"). Every form gives the verdicts of the plain folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "GameFolder.h"
#include "RunChecker.h"

#ifdef _WIN32
#include <fstream>

#include "Child.h"
#endif

using tcmwd::check::test::Answer;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::utf8;

namespace
{
	const REL::Version game_version{1, 5, 97, 0};

#ifdef _WIN32
	constexpr char separator = '\\';

	// The line a player writes into a .bat, run in a_folder.
	Answer run_from(const GameFolder& a_root, const std::filesystem::path& a_folder, const std::string& a_arg)
	{
		const auto batch = a_root.path() / "check.bat";
		{
			std::ofstream file{batch, std::ios::binary};
			file << "@echo off\r\ncd /d \"" << utf8(a_folder) << "\"\r\n\""
			     << utf8(std::filesystem::path{tcmwd::check::test::program()}) << "\" --no-wait " << a_arg << "\r\n";
		}
		tcmwd::check::test::Child child{tcmwd::check::test::Start::batch_file, batch.wstring()};
		const auto code = child.finish();
		return {static_cast<unsigned>(code), child.output()};
	}
#else
	constexpr char separator = '/';

	// As a shell hands the argument over (quotes removed), started in a_folder.
	Answer run_from(const GameFolder&, const std::filesystem::path& a_folder, std::string a_arg)
	{
		if (a_arg.size() >= 2 && a_arg.front() == '"' && a_arg.back() == '"') {
			a_arg = a_arg.substr(1, a_arg.size() - 2);
		}
		return tcmwd::check::test::run_checker({a_arg}, a_folder);
	}
#endif

	[[nodiscard]] std::string quoted(const std::string& a_text)
	{
		return "\"" + a_text + "\"";
	}

	[[nodiscard]] std::string verdicts(const std::string& a_out)
	{
		return a_out.substr(a_out.find('\n') + 1);
	}
} // namespace

TEST(CheckNamedFolderProgram, EveryFormOfTheFolderGivesThePlainFoldersVerdicts)
{
	GameFolder root;
	const auto common = (root.path() / "steamapps" / "common").make_preferred();
	const auto game = common / "Skyrim Special Edition";
	std::filesystem::create_directories(game);
	const std::string in_game = "steamapps/common/Skyrim Special Edition/";
	root.write_exe(in_game + "SkyrimSE.exe", [] {
		tcmwd::check::test::PeOptions options;
		options.product_version = game_version.to_string(".");
		return options;
	}());
	root.install_script_extender(REL::Runtime::SE, game_version, "steamapps/common/Skyrim Special Edition");
	root.install_plugin("steamapps/common/Skyrim Special Edition");
	root.write(
	    in_game + "Data/SKSE/Plugins/version-1-5-97-0.bin",
	    tcmwd::test::write_binary_library(1, game_version, tcmwd::check::test::plugin_entries(REL::Runtime::SE)));
	const auto plugins = game / "Data" / "SKSE" / "Plugins";
	const auto gameText = utf8(game);

	const auto plain = run_from(root, root.path(), quoted(gameText));
	ASSERT_EQ(plain.code, 0u) << plain.output;
	ASSERT_TRUE(plain.output.starts_with("[ok] game folder: " + gameText + " (the folder named on the command line)\n"))
	    << plain.output;

	struct Case
	{
		std::string arg;              // as the player writes it
		std::filesystem::path folder; // where it is run
		std::string chosen_by;
	};
	const auto plugins_named = utf8(plugins) + separator;
	const auto data_named = utf8(game / "Data") + separator;
	const auto common_named = utf8(common) + separator;
	const auto dll_named = utf8(plugins / (std::string{TCMWD_PLUGIN_NAME} + ".dll"));
	const auto steamapps_named = utf8(root.path() / "steamapps");
	const std::vector<Case> cases{
	    {quoted(gameText + separator), root.path(), "the folder named on the command line"},
	    {quoted(plugins_named), root.path(),
	     "3 levels above the folder named on the command line, " + plugins_named + ", which holds no game executable"},
	    {quoted(data_named), root.path(),
	     "1 level above the folder named on the command line, " + data_named + ", which holds no game executable"},
	    {".", plugins, "3 levels above the folder named on the command line, ., which holds no game executable"},
	    {"..", plugins, "2 levels above the folder named on the command line, .., which holds no game executable"},
	    {quoted(common_named), root.path(),
	     "in the folder named on the command line, " + common_named + ", a Steam library's common folder"},
	    {quoted(steamapps_named), root.path(),
	     "in the common folder of the folder named on the command line, " + steamapps_named +
	         ", a Steam library's steamapps folder"},
	    {quoted(dll_named), root.path(),
	     "3 levels above the folder of the file named on the command line, " + dll_named +
	         ", which holds no game executable"},
	};
	for (const auto& c : cases) {
		const auto answer = run_from(root, c.folder, c.arg);
		EXPECT_EQ(answer.code, 0u) << c.arg << "\n" << answer.output;
		EXPECT_TRUE(answer.output.starts_with("[ok] game folder: " + gameText + " (" + c.chosen_by + ")\n"))
		    << c.arg << "\n"
		    << answer.output;
		EXPECT_EQ(verdicts(answer.output), verdicts(plain.output)) << c.arg;
	}
}

#ifdef _WIN32
// Names that go to the system as they are ("\\?\"), and shares: absolute as given, and walked up
// from inside the game to the game, never past their root.
TEST(CheckNamedFolderProgram, VerbatimAndShareNamesAreWalkedUpFromWhereTheyAre)
{
	GameFolder root;
	root.install_game(REL::Runtime::SE, game_version);
	const auto game = utf8(std::filesystem::absolute(root.path()).make_preferred());
	std::filesystem::create_directories(root.path() / "Data" / "SKSE" / "Plugins");
	// Names that go to the system as they are, and the device namespace's.
	for (const std::string prefix : {"\\\\?\\", "\\\\.\\"}) {
		const auto verbatim = prefix + game;
		const auto plugins = verbatim + "\\Data\\SKSE\\Plugins";
		const auto named = tcmwd::check::test::run_checker({plugins});
		EXPECT_TRUE(named.output.starts_with("[ok] game folder: " + verbatim +
		                                     " (3 levels above the folder named on the "
		                                     "command line, " +
		                                     plugins + ", which holds no game executable)\n"))
		    << named.output;
		EXPECT_NE(named.output.find("[ok] executable: SkyrimSE.exe"), std::string::npos) << named.output;
	}

	// No such share: the name is taken as it is (not put under the current drive), and said to be no
	// folder.
	const std::string share = "\\\\tcmwd-no-such-server\\share\\Skyrim\\Data";
	const auto missing = tcmwd::check::test::run_checker({share});
	EXPECT_EQ(missing.code, 2u) << missing.output;
	EXPECT_NE(missing.output.find("tcmwd-check: " + share + " is not a folder"), std::string::npos) << missing.output;
}
#endif

#ifndef _WIN32
// Started inside a folder that is a link (Data/SKSE/Plugins kept on another disk), the checker goes up
// the way the player came, as the shell's PWD says, not from the link's target; a PWD that names
// another folder than the one it runs in is not believed.
TEST(CheckNamedFolders, TheCurrentFolderIsTheOneThePlayerCameThrough)
{
	GameFolder root;
	root.install_game(REL::Runtime::SE, game_version);
	root.write_plugin_library(REL::Runtime::SE, game_version);
	const auto plugins = root.path() / "Data" / "SKSE" / "Plugins";
	const GameFolder disk;
	const auto elsewhere = disk.path() / "SKSE Plugins";
	std::filesystem::rename(plugins, elsewhere);
	std::filesystem::create_directory_symlink(elsewhere, plugins);

	const auto came = tcmwd::check::test::run_checker({}, plugins, {"PWD=" + plugins.string()});
	EXPECT_EQ(came.code, 0u) << came.output;
	EXPECT_TRUE(
	    came.output.starts_with("[ok] game folder: " + utf8(root.path()) + " (3 levels above the current folder"))
	    << came.output;

	const auto stale = tcmwd::check::test::run_checker({}, plugins, {"PWD=" + root.path().string()});
	EXPECT_EQ(stale.output.find("[ok] game folder: " + utf8(root.path()) + " ("), std::string::npos) << stale.output;
}
#endif

#ifndef _WIN32
// A case-sensitive file system keeps data/skse/plugins beside Data/SKSE/Plugins: a file the game
// needs in the folder it does not read is a misplacement, with the move.
TEST(CheckNamedFolders, AFolderInOtherLetterCaseIsAMisplacement)
{
	const std::string dll = std::string{TCMWD_PLUGIN_NAME} + ".dll";
	for (const std::string other : {"data/skse/plugins", "Data/skse/Plugins", "Data/SKSE/plugins"}) {
		GameFolder game;
		game.install_game(REL::Runtime::SE, game_version);
		game.write_plugin_library(REL::Runtime::SE, game_version);
		std::filesystem::create_directories(game.path() / other);
		std::filesystem::rename(game.path() / "Data/SKSE/Plugins" / dll, game.path() / other / dll);
		const auto answer = tcmwd::check::test::run_checker({utf8(game.path())});
		EXPECT_EQ(answer.code, 1u) << other << "\n" << answer.output;
		EXPECT_NE(answer.output.find(other + "/" + dll +
		                             " is there instead, in a folder whose name differs from "
		                             "Data/SKSE/Plugins only in letter case"),
		          std::string::npos)
		    << answer.output;
		EXPECT_NE(answer.output.find("To fix: move " + other + "/" + dll + " to Data/SKSE/Plugins"), std::string::npos)
		    << answer.output;
	}
}
#endif
