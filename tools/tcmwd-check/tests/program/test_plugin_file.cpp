// The plugin's own file as players end up with it, through the real program: only the plugin is
// installed; every other file of its name says what it is and how to mend it, and the verdict and
// the JSON agree.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "PeWriter.h"
#include "RunChecker.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using tcmwd::check::test::Answer;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::PluginDll;
using tcmwd::check::test::utf8;
using tcmwd::check::test::write_plugin_dll;

namespace
{
	// Both tests install the game and write the address library with this one version, so the two
	// agree and the plugin file alone decides the result.
	const REL::Version game_version{1, 5, 97, 0};
	// Used both as a path under the game folder and as text in the expected lines, so its forward
	// slashes must match what the report prints.
	const std::string dll = std::string{"Data/SKSE/Plugins/"} + TCMWD_PLUGIN_NAME + ".dll";
	const std::string own_version = TCMWD_PLUGIN_VERSION;
	// The part shared by the expected lines of files that are not the plugin. It is wrapped in
	// std::string where it is joined, since a string and a string_view have no operator+ here.
	constexpr std::string_view without = ": the game would run without the plugin. To fix: ";

	struct Case
	{
		// Becomes part of the gtest name, so it must be unique and hold only letters, digits and
		// underscores.
		std::string name;
		std::function<void(const GameFolder&, const std::filesystem::path&)> make; // given the DLL's path
		// The JSON's plugin_file status. The test also derives from it the exit code, the verdict
		// and its cause: "ok" is the one value that counts as installed.
		std::string status;
		std::string line; // the plugin file's first line, whole or its start
		bool posix_only{false};
	};

	// The plugin's file replaced by other bytes.
	void put(const GameFolder& a_game, const std::vector<std::byte>& a_bytes)
	{
		// Removing a file that is not there is no error, so this also works when nothing is
		// installed.
		std::filesystem::remove(a_game.path() / dll);
		a_game.write(dll, a_bytes);
	}

	// The plugin's DLL with one change.
	[[nodiscard]] std::vector<std::byte> changed(void (*a_change)(PluginDll&))
	{
		// The change is made to the description before the bytes are written from it. A plain
		// function pointer is enough, as the lambdas passed in capture nothing.
		PluginDll dll;
		a_change(dll);
		return write_plugin_dll(dll);
	}

	[[nodiscard]] std::vector<std::byte> text(std::string_view a_text)
	{
		const auto* bytes = reinterpret_cast<const std::byte*>(a_text.data());
		// Two pointers cannot be list elements of type std::byte, so the braces pick the iterator
		// range constructor. The length comes from the view, so no terminating zero is copied.
		return {bytes, bytes + a_text.size()};
	}

	// Gives the first line that starts with a_start, without its line feed, or an empty string if
	// there is none.
	[[nodiscard]] std::string line_of(const std::string& a_output, std::string_view a_start)
	{
		for (std::size_t at = 0; at < a_output.size();) {
			// The last line may lack a line feed: find then gives npos and the minimum is the
			// text's size. In "ab\ncd" the lines are 0 to 2 and 3 to 5, after which at is 6 and
			// the loop ends.
			const auto end = std::min(a_output.find('\n', at), a_output.size());
			const auto line = a_output.substr(at, end - at);
			if (line.starts_with(a_start)) {
				return line;
			}
			at = end + 1;
		}
		return {};
	}

	const std::string reinstall = "download the release archive again and install it with your mod manager, over "
	                              "this file";

	// Built at start-up from dll, own_version and reinstall. Those must stay defined above it,
	// because globals of one source file are initialized in the order they are written.
	const std::vector<Case> cases{
	    {"the_plugin", [](const GameFolder&, const std::filesystem::path&) {}, "ok",
	     "[ok] plugin file: " + dll + " (version " + own_version + ")"},
	    {"missing", [](const GameFolder&, const std::filesystem::path& a_dll) { std::filesystem::remove(a_dll); },
	     "missing",
	     "[problem] plugin file: not installed: the game would run without the plugin (" + dll +
	         " is not in the game folder)"},
	    {"empty", [](const GameFolder& a_game, const std::filesystem::path&) { put(a_game, {}); }, "empty",
	     "[problem] plugin file: " + dll + " is empty (0 bytes), not the plugin" + std::string{without} +
	         "install the release archive again with your mod manager (a download or a copy was broken off)"},
	    {"a_web_page_saved_under_its_name",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     put(a_game, text("<!DOCTYPE html><html><title>404</title></html>"));
	     },
	     "not_pe",
	     "[problem] plugin file: " + dll +
	         " is not a Windows library (it does not start as one: a web page or a "
	         "text saved under the plugin's name?), not the plugin" +
	         std::string{without} + reinstall},
	    {"a_32_bit_build",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     // Only this flag changes and the machine field keeps its default, while the next case
		     // changes only the machine. Each must lead to not_x64 by itself.
		     put(a_game, changed([](PluginDll& d) { d.pe32_plus = false; }));
	     },
	     "not_x64", "[problem] plugin file: " + dll + " is a Windows library for another processor"},
	    {"an_arm64_build",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     put(a_game, changed([](PluginDll& d) { d.machine = 0xAA64; }));
	     },
	     "not_x64", "[problem] plugin file: " + dll + " is a Windows library for another processor"},
	    {"a_program",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     put(a_game, changed([](PluginDll& d) { d.dll = false; }));
	     },
	     "not_dll", "[problem] plugin file: " + dll + " is a Windows program, not a library"},
	    {"a_library_without_the_hosts_names",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     // Replaces the whole export list, so all three names the host looks for are absent
		     // and the line must list each of them.
		     put(a_game, write_plugin_dll({.exports = {"DllMain"}}));
	     },
	     "other_dll",
	     "[problem] plugin file: " + dll +
	         " is another library, not the plugin (it does not export SKSEPlugin_Version, SKSEPlugin_Query, "
	         "SKSEPlugin_Load)" +
	         std::string{without} + reinstall},
	    {"another_plugin",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     // The exports stay as they are, so only the name in the version data can tell this
		     // library from the plugin.
		     put(a_game, changed([](PluginDll& d) { d.name = "OtherPlugin"; }));
	     },
	     "other_dll",
	     "[problem] plugin file: " + dll +
	         " is another library, not the plugin (its version data names "
	         "\"OtherPlugin\")"},
	    // A name from the file cannot print a line of its own.
	    {"a_name_that_holds_a_line_feed",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     // Printed raw, the line feed would end the line after "Fix, so line_of would return
		     // less than the expected text, and the search for a starting verdict would find the
		     // forged one.
		     put(a_game, changed([](PluginDll& d) { d.name = "Fix\n[ok] plugin: would start"; }));
	     },
	     "other_dll",
	     "[problem] plugin file: " + dll +
	         " is another library, not the plugin (its version data names "
	         "\"Fix\xE2\x90\x8A[ok] plugin: would start\")"},
	    // A download broken off is the plugin cut short, not another library nor a web page.
	    {"cut_inside_its_version_data",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     put(a_game, changed([](PluginDll& d) { d.version_data_cut = true; }));
	     },
	     "cut_short", "[problem] plugin file: " + dll + " is cut short ("},
	    {"cut_in_half",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     auto bytes = write_plugin_dll();
		     // The expected line stops at the opening bracket, so it does not depend on how many
		     // bytes half the library comes to.
		     bytes.resize(bytes.size() / 2);
		     put(a_game, bytes);
	     },
	     "cut_short", "[problem] plugin file: " + dll + " is cut short ("},
	    {"cut_inside_its_headers",
	     [](const GameFolder& a_game, const std::filesystem::path&) {
		     auto bytes = write_plugin_dll();
		     // Keeps the DOS header, whose last field points to headers that are now beyond the
		     // end of the file. The expected line repeats the 64, so the two change together.
		     bytes.resize(64);
		     put(a_game, bytes);
	     },
	     "cut_short",
	     "[problem] plugin file: " + dll +
	         " is cut short (64 bytes: it starts as a Windows library, but its headers are not all there), not the "
	         "whole plugin" +
	         std::string{without} +
	         "install the release archive again with your mod manager (a download or a copy was broken off)"},
	    {"a_folder",
	     [](const GameFolder&, const std::filesystem::path& a_dll) {
		     // The file has to go first, as no folder can be created under a name that a file
		     // holds. Creating the inner folder makes the outer one too.
		     std::filesystem::remove(a_dll);
		     std::filesystem::create_directories(a_dll / "SKSE");
	     },
	     "folder", "[problem] plugin file: " + dll + " is a folder, not the plugin's file"},
	    {"a_link_whose_mod_was_removed",
	     [](const GameFolder& a_game, const std::filesystem::path& a_dll) {
		     std::filesystem::remove(a_dll);
		     // The target is never created, so the link exists but leads nowhere. The expected
		     // line ends before the target, which lies in a folder that differs between runs.
		     std::filesystem::create_symlink(a_game.path() / "mods" / "gone.dll", a_dll);
	     },
	     "dangling_link", "[problem] plugin file: " + dll + " is a link to ", true},
	    {"a_fifo",
	     [](const GameFolder&, const std::filesystem::path& a_dll) {
		     std::filesystem::remove(a_dll);
#ifndef _WIN32
		     // Opening a FIFO for reading normally waits for a writer, so a checker that tried to
		     // read this one would hang. Windows has no mkfifo; there the case is compiled without
		     // it and skipped.
		     ASSERT_EQ(::mkfifo(a_dll.c_str(), 0644), 0);
#endif
	     },
	     "unreadable",
	     "[problem] plugin file: " + dll + " is not a file (a FIFO, a device or a socket), and is not read", true},
	    {"a_link_to_a_device",
	     [](const GameFolder&, const std::filesystem::path& a_dll) {
		     std::filesystem::remove(a_dll);
		     // The device gives zeros without end, so the checker has to look at what the link
		     // leads to before it reads.
		     std::filesystem::create_symlink("/dev/zero", a_dll);
	     },
	     "unreadable",
	     "[problem] plugin file: " + dll + " is not a file (a FIFO, a device or a socket), and is not read", true},
	};

	class PluginFileCase : public testing::TestWithParam<Case>
	{};
} // namespace

// Runs the checker twice on the same folder, for text and then for JSON, and holds both to the
// status of the case.
TEST_P(PluginFileCase, IsInstalledOnlyWhenItIsThePlugin)
{
	const auto& c = GetParam();
#ifdef _WIN32
	if (c.posix_only) {
		GTEST_SKIP() << "links, FIFOs and devices of this form are made under Linux";
	}
#endif
	GameFolder game;
	game.install_game(REL::Runtime::SE, game_version);
	game.write_plugin_library(REL::Runtime::SE, game_version);
	const auto path = game.path() / dll;
	// Runs after the game and the address library are in place, because the cases alter or remove
	// the DLL that is already installed.
	c.make(game, path);

	const auto folder = utf8(game.path());
	const auto text = tcmwd::check::test::run_checker({folder});
	// Takes the [ok] line if there is one, otherwise the [problem] line. With neither, the line is
	// empty and the check below fails, since no case expects an empty start.
	const auto line = line_of(text.output, "[ok] plugin file:").empty() ? line_of(text.output, "[problem] plugin file:")
	                                                                    : line_of(text.output, "[ok] plugin file:");
	EXPECT_TRUE(line.starts_with(c.line)) << text.output;
	const bool installed = c.status == "ok";
	EXPECT_EQ(text.code, installed ? 0u : 1u) << text.output;
	// The leading line feed makes the match begin at a line's start, so the same words shown
	// inside a quoted name do not count.
	EXPECT_EQ(text.output.find("\n[ok] plugin: would start") != std::string::npos, installed) << text.output;
	// The verdict names the cause: a file there that is not the plugin, or cannot be read, is not an
	// absence.
	if (!installed) {
		const auto verdict = line_of(text.output, "[problem] plugin: would not start: ");
		// Three causes cover all the failing statuses: missing, then the two that cannot be read,
		// then the rest. So "empty", "folder" and "cut_short" all end at "is not the plugin".
		const auto cause = c.status == "missing" ? "it is not installed"
		                   : c.status == "unreadable" || c.status == "dangling_link"
		                       ? "the file of its name cannot be read"
		                       : "the file of its name is not the plugin";
		EXPECT_NE(verdict.find(cause), std::string::npos) << text.output;
	}

	const auto json = tcmwd::check::test::run_checker({"--json", folder});
	// Throws if the output is anything but one JSON document, which fails the test.
	const auto report = nlohmann::ordered_json::parse(json.output);
	EXPECT_EQ(report["installed"], installed);
	EXPECT_EQ(report["plugin_file"]["status"], c.status);
	// Without the plugin the version must be JSON null, which nullptr converts to, and not an
	// empty string or the version found in another library.
	EXPECT_EQ(report["plugin_file"]["version"], installed ? nlohmann::ordered_json(own_version) : nullptr);
	EXPECT_EQ(report["would_start"], installed);
}

INSTANTIATE_TEST_SUITE_P(AsPlayersHaveIt, PluginFileCase, testing::ValuesIn(cases),
                         [](const auto& a_info) { return a_info.param.name; });

// A plugin of another release than the checker's is the plugin all the same; the note says which
// is newer.
TEST(PluginFileVersion, AnotherReleaseIsANoteThatSaysWhichIsNewer)
{
	struct Release
	{
		std::string version;
		std::string note;
	};
	// The two versions lie far to either side of the checker's own, so the expectations hold as
	// that version rises from release to release.
	const std::vector<Release> releases{
	    {"0.0.1.0", "[note] plugin file: the plugin is version 0.0.1.0, older than this checker's " + own_version},
	    {"99.0.0.0", "[note] plugin file: the plugin is version 99.0.0.0, newer than this checker's " + own_version},
	};
	for (const auto& release : releases) {
		// A new folder for each release, so nothing of the one before is left in it.
		GameFolder game;
		game.install_game(REL::Runtime::SE, game_version);
		game.write_plugin_library(REL::Runtime::SE, game_version);
		PluginDll plugin;
		// The name and the exports keep their defaults, so the file is still recognized as the
		// plugin and only its version differs.
		plugin.version = release.version;
		put(game, write_plugin_dll(plugin));
		const auto run = tcmwd::check::test::run_checker({utf8(game.path())});
		EXPECT_NE(run.output.find("[ok] plugin file: " + dll + " (version " + release.version + ")\n"),
		          std::string::npos)
		    << run.output;
		EXPECT_TRUE(line_of(run.output, "[note] plugin file:").starts_with(release.note)) << run.output;
		EXPECT_EQ(run.code, 0u) << "a note leaves it starting: " << run.output;
	}
}
