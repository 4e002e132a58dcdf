// What the user cannot read, a link whose target is gone, a name that is no file and a file far
// larger than any real one, through the real program: each is said as what it is, with its path and
// what to do, never as a file that is missing and must be installed; and nothing under a name the
// checker looks for is read unless it is a regular file (a FIFO would hang it, a terminal would read
// the keyboard) of a size a real one has.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "RunChecker.h"

using tcmwd::check::test::GameFolder;
using tcmwd::check::test::utf8;

namespace
{
	const REL::Version game_version{1, 5, 97, 0};
	const std::string plugins = "Data/SKSE/Plugins";
	const std::string dll = plugins + "/" + TCMWD_PLUGIN_NAME + ".dll";
	const std::string library = plugins + "/version-1-5-97-0.bin";
	constexpr const char* setpriv = "/usr/bin/setpriv";

	struct Case
	{
		std::string name;
		std::function<void(const GameFolder&)> make;
		bool as_another_user;           // the permissions matter only to a user other than root
		std::vector<std::string> lines; // each the start of a line of the report, in order
		std::string folder{};           // what is named, inside the game folder; empty: the game folder
	};

	void forbid(const std::filesystem::path& a_path)
	{
		std::filesystem::permissions(a_path, std::filesystem::perms::none);
	}

	[[nodiscard]] bool has_line_starting(const std::string& a_output, const std::string& a_start)
	{
		return a_output.starts_with(a_start) || a_output.find("\n" + a_start) != std::string::npos;
	}

	const std::vector<Case> cases{
	    {"an_unreadable_plugin_file",
	     [](const GameFolder& a_game) { forbid(a_game.path() / dll); },
	     true,
	     {"[problem] plugin file: " + dll +
	      " cannot be read (permission denied): the game would run without the "
	      "plugin. To fix: give your user the right to read the file"}},
	    {"an_unreadable_plugins_folder",
	     [](const GameFolder& a_game) { forbid(a_game.path() / plugins); },
	     true,
	     {"[problem] address library: " + library + " cannot be read (permission denied); the game would end",
	      "[problem] plugin file: " + dll + " cannot be read (permission denied)"}},
	    // Named itself, it is not said to hold no game executable: the game above it is checked.
	    {"an_unreadable_plugins_folder_named",
	     [](const GameFolder& a_game) { forbid(a_game.path() / plugins); },
	     true,
	     {"/Data/SKSE/Plugins, which cannot be looked into (permission denied))",
	      "[problem] plugin file: " + dll + " cannot be read (permission denied)"},
	     plugins},
	    {"an_unreadable_game_folder",
	     [](const GameFolder& a_game) { forbid(a_game.path()); },
	     true,
	     {"[problem] executable: the folder ", "[problem] plugin file: " + dll + " cannot be read"}},
	    {"a_library_link_whose_mod_was_removed",
	     [](const GameFolder& a_game) {
		     std::filesystem::remove(a_game.path() / library);
		     std::filesystem::create_symlink(a_game.path() / "mods/gone/version-1-5-97-0.bin", a_game.path() / library);
	     },
	     false,
	     {"[problem] address library: " + library +
	      " is a link whose target is not there; the game would end at "
	      "start-up with \"failed to open address library file\". To fix: deploy the address library's mod again"}},
	    {"a_fifo_named_as_the_library",
	     [](const GameFolder& a_game) {
		     std::filesystem::remove(a_game.path() / library);
		     ASSERT_EQ(::mkfifo((a_game.path() / library).c_str(), 0644), 0);
	     },
	     false,
	     {"[problem] address library: " + library + " is not a file (a FIFO, a device or a socket), and is not read"}},
	    // The plugin's own library missing, and a FIFO and a link to the terminal named as other
	    // versions' files beside it: neither is opened to be read, neither is named as a library file.
	    {"a_fifo_and_a_terminal_beside_a_missing_library",
	     [](const GameFolder& a_game) {
		     std::filesystem::remove(a_game.path() / library);
		     ASSERT_EQ(::mkfifo((a_game.path() / plugins / "version-1-5-80-0.bin").c_str(), 0644), 0);
		     std::filesystem::create_symlink("/dev/tty", a_game.path() / plugins / "version-1-5-39-0.bin");
	     },
	     false,
	     {"[problem] address library: " + library +
	      " is missing; the game would end at start-up with \"failed to "
	      "open address library file\". To fix: install"}},
	    // A log renamed as forums ask and dropped onto the checker, that its user cannot read: said so,
	    // not taken for a game folder to check; the game's executable dropped is checked with its folder.
	    {"an_unreadable_log_named_txt_dropped",
	     [](const GameFolder& a_game) {
		     std::ofstream{a_game.path() / "sent.txt"} << "[2027-01-05 04:00:00.000] [info] [1] x\n";
		     forbid(a_game.path() / "sent.txt");
	     },
	     true,
	     {"/sent.txt cannot be read: it cannot be opened: permission denied"},
	     "sent.txt"},
	    {"an_unreadable_executable_dropped",
	     [](const GameFolder& a_game) { forbid(a_game.path() / "SkyrimSE.exe"); },
	     true,
	     {"[problem] executable: SkyrimSE.exe cannot be read"},
	     "SkyrimSE.exe"},
	    // Far larger than any real one (sparse: they take no room): a finding, not a read.
	    {"an_executable_far_larger_than_any",
	     [](const GameFolder& a_game) { std::filesystem::resize_file(a_game.path() / "SkyrimSE.exe", 6ull << 30); },
	     false,
	     {"[problem] executable: SkyrimSE.exe is 6442450944 bytes, far larger than any game executable (the checker "
	      "reads none above 512 MiB): it is not the game's file. To fix: verify the game's files"}},
	    {"an_address_library_far_larger_than_any",
	     [](const GameFolder& a_game) { std::filesystem::resize_file(a_game.path() / library, 6ull << 30); },
	     false,
	     {"[problem] address library: " + library +
	      " is 6442450944 bytes, far larger than any address library (the "
	      "checker reads none above 64 MiB): it is damaged, and the plugin cannot use it. To fix: download and "
	      "install"}},
	};

	class UnreadablePlace : public testing::TestWithParam<Case>
	{};
} // namespace

TEST_P(UnreadablePlace, IsSaidAsWhatItIs)
{
	const auto& c = GetParam();
	std::vector<std::string> through;
	if (c.as_another_user && ::geteuid() == 0) {
		if (::access(setpriv, X_OK) != 0) {
			GTEST_SKIP() << "running as root, which reads everything, and without " << setpriv
			             << " (util-linux) to run the checker as another user";
		}
		through = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
	}
	GameFolder game;
	game.install_game(REL::Runtime::SE, game_version);
	game.write_plugin_library(REL::Runtime::SE, game_version);
	c.make(game);
	// As another user through setpriv, or as this one.
	auto command = through;
	command.push_back(tcmwd::check::test::program());
	command.push_back(utf8(c.folder.empty() ? game.path() : game.path() / c.folder));
	const auto run = tcmwd::check::test::run_command(std::move(command));
	// Root again, so that the fixture can be removed.
	std::error_code ignored;
	std::filesystem::permissions(game.path(), std::filesystem::perms::owner_all, ignored);
	std::filesystem::permissions(game.path() / plugins, std::filesystem::perms::owner_all, ignored);

	// Each line's start, the first line's too; one that starts with "/" ends the path a line starts with.
	const auto text = "\n" + run.output;
	std::size_t after = 0;
	for (const auto& line : c.lines) {
		const auto at = line.starts_with('/') ? text.find(line, after) : text.find("\n" + line, after);
		EXPECT_NE(at, std::string::npos) << "no line " << line << " in\n" << run.output;
		after = at == std::string::npos ? after : at + 1;
	}
	EXPECT_FALSE(has_line_starting(run.output, "[problem] plugin file: not installed")) << run.output;
	EXPECT_EQ(run.output.find(" is missing; "),
	          c.name.ends_with("missing_library") ? run.output.find(" is missing; ") : std::string::npos)
	    << run.output;
	EXPECT_EQ(run.output.find("holds no"), std::string::npos) << run.output;
	EXPECT_EQ(run.code, 1u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(AsPlayersHaveThem, UnreadablePlace, testing::ValuesIn(cases),
                         [](const auto& a_info) { return a_info.param.name; });
