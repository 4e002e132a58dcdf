// The arguments as players and authors give them, through the real program: a log dropped onto the
// checker whatever its name (a .txt, as forums ask; saved again as UTF-16), every option that takes
// a value as "--option=value", and an option given twice refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "RunChecker.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using tcmwd::check::test::GameFolder;
using tcmwd::check::test::run_checker;
using tcmwd::check::test::utf8;

namespace
{
	const std::string log_text = "[2026-12-31 07:25:20.275] [info] [264] " + std::string{TCMWD_PLUGIN_NAME} +
	                             " v0-2-0-0\r\n[2026-12-31 07:25:20.275] [info] [264] Hooking...\r\n";

	[[nodiscard]] std::string utf16le(std::string_view a_text)
	{
		std::string out = "\xFF\xFE";
		for (const char c : a_text) {
			out += std::string{c, '\0'};
		}
		return out;
	}

	[[nodiscard]] bool holds(const std::string& a_text, const std::string& a_part)
	{
		return a_text.find(a_part) != std::string::npos;
	}
} // namespace

TEST(CheckArgumentsProgram, ALogIsKnownByItsFirstLineAndOptionsTakeTheirValueEitherWay)
{
	GameFolder folder;
	const auto& root = folder.path();
	folder.write("sent by a player.txt", log_text);
	folder.write("saved as unicode.txt", utf16le(log_text));
	folder.write("notes.txt", "the game closes when I start it\n");
	const auto log = utf8(root / "sent by a player.txt");
	const auto page = utf8(root / "page.html");

	struct Case
	{
		const char* name;
		std::vector<std::string> args;
		unsigned code;
		std::string says;
	};
	std::vector<Case> cases{
	    {"a .txt log named alone", {log}, 0, "Log: " + log + "\n"},
	    {"a UTF-16 log named alone",
	     {utf8(root / "saved as unicode.txt")},
	     0,
	     "Log: " + utf8(root / "saved as unicode.txt") + "\n"},
	    {"a file that is no log stands for its folder",
	     {utf8(root / "notes.txt")},
	     1,
	     "game folder: " + utf8(root) + " (the folder of the file named on the command line)"},
	    {"values after =", {"--log-file=" + log, "--html=" + page}, 0, "Page: " + page + "\n"},
	    {"a log named twice",
	     {"--log-file", log, "--log-file=" + utf8(root / "notes.txt")},
	     2,
	     "--log-file is given twice (" + log + " and " + utf8(root / "notes.txt") + "): give it once"},
	    {"two logs where one is read", {log, utf8(root / "notes.txt")}, 2, "where one is taken"},
	    {"a flag given a value", {"--json=1", log}, 2, "--json takes no value (--json=1)"},
	};
#ifndef _WIN32
	// A FIFO is never opened to see whether it is a log (that would wait for a writer for ever).
	ASSERT_EQ(mkfifo((root / "fifo.log").c_str(), 0600), 0);
	cases.push_back({"a FIFO named alone", {utf8(root / "fifo.log")}, 2, utf8(root / "fifo.log") + " is not a folder"});
#endif
	for (const auto& c : cases) {
		const auto run = run_checker(c.args);
		EXPECT_EQ(run.code, c.code) << c.name << "\n" << run.output;
		EXPECT_TRUE(holds(run.output, c.says)) << c.name << "\n" << run.output;
	}
	EXPECT_TRUE(std::filesystem::is_regular_file(root / "page.html"));
}
