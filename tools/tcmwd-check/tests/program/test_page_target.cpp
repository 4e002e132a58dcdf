// The page named with --html, through the real program: it never goes over the log it is made from
// (under any name, through a link or a hard link) nor over a file that is not a page of the
// checker's (an executable, a shell's settings, an address library file); those are refused before
// anything is read, and stay as they were to the byte. A page of its own, of this release or the
// first, is written again; a page that cannot be written says why in the system's words.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "GameFolder.h"
#include "RunChecker.h"
#include "TestData.h"
#include "base/RegularFile.h"
#include "base/SystemFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using tcmwd::check::test::GameFolder;
using tcmwd::check::test::run_checker;
using tcmwd::check::test::utf8;

namespace
{
	constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;

	[[nodiscard]] std::string log_text()
	{
		std::string text;
		for (const auto* message : {" v0-2-0-0", "Hooking...", "...success"}) {
			text += "[2026-12-31 07:25:20.275] [info] [264] ";
			text += message[0] == ' ' ? std::string{plugin_name} + message : std::string{message};
			text += "\r\n";
		}
		return text;
	}

	// The head of a page as the checker's first release wrote it, which names no generator.
	[[nodiscard]] std::string first_release_page()
	{
		return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
		       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">\n"
		       "<meta name=\"viewport\" content=\"width=device-width\">\n<title>" +
		       std::string{plugin_name} + " log</title>\n</head>\n<body>\n</body>\n</html>\n";
	}

	[[nodiscard]] bool holds(const std::string& a_text, const std::string& a_part)
	{
		return a_text.find(a_part) != std::string::npos;
	}

	[[nodiscard]] std::string contents(const std::filesystem::path& a_file)
	{
		return tcmwd::test::read_text(a_file);
	}
} // namespace

TEST(CheckPageTargetProgram, APageGoesOverNoFileButTheCheckersOwnPages)
{
	GameFolder folder;
	const auto& root = folder.path();
	folder.write("victim.log", log_text());
	const auto log = root / "victim.log";
	folder.write_exe("SkyrimSE.exe");
	folder.write(".bashrc", "export PATH=\"$HOME/bin:$PATH\"\nalias ll='ls -l'\n");
	const auto library = tcmwd::test::write_binary_library(tcmwd::test::ae_format, REL::Version{1, 6, 1170, 0},
	                                                       tcmwd::check::test::plugin_entries(REL::Runtime::AE));
	folder.write("versionlib-1-6-1170-0.bin", library);
	folder.write("old.html", first_release_page());
	std::filesystem::create_directories(root / "sub");
	std::filesystem::create_hard_link(log, root / "hard.log");

	struct Case
	{
		std::string page; // under the folder
		unsigned code;
		std::string says;
		bool written; // the page is there afterwards, a page of the checker's
	};
	const std::string refused_file = "is there and is not a page tcmwd-check wrote, so the page is not written over it";
	std::vector<Case> cases{
	    {"victim.log", 2, utf8(log) + " is the log being read, so the page is not written over it", false},
	    {"sub/../victim.log", 2, "is the log being read (the same file as " + utf8(log) + ")", false},
	    {"hard.log", 2, "is the log being read (the same file as " + utf8(log) + ")", false},
	    {"SkyrimSE.exe", 2, refused_file, false},
	    // A log that is not there is read by its name alone: the page does not take that name either.
	    {"missing.log", 2, utf8(root / "missing.log") + " is the log being read", false},
	    {".bashrc", 2, refused_file, false},
	    {"versionlib-1-6-1170-0.bin", 2, refused_file, false},
	    {"old.html", 0, "Page: ", true},
	    {"new.html", 0, "Page: ", true},
	    {"missing/page.html", 1, "cannot be written: no such folder: " + utf8(root / "missing"), false},
	    {"sub", 1, "cannot be written: " + tcmwd::check::system_words(std::make_error_code(std::errc::is_a_directory)),
	     false},
	};
#ifndef _WIN32
	std::filesystem::create_symlink(log, root / "link.log");
	cases.push_back({"link.log", 2, "is the log being read (the same file as " + utf8(log) + ")", false});
	ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
	cases.push_back({"fifo", 2, "is not a regular file, so the page is not written there", false});
#endif
	for (const auto& c : cases) {
		SCOPED_TRACE(c.page);
		const auto page = (root / std::filesystem::path{c.page}).lexically_normal();
		const auto before = std::filesystem::is_regular_file(page) ? contents(page) : std::string{};
		const auto named = root / std::filesystem::path{c.page};
		const auto read = c.page == "missing.log" ? named : log;
		const auto run = run_checker({"--log-file", utf8(read), "--html", utf8(named)});
		EXPECT_EQ(run.code, c.code) << run.output;
		EXPECT_TRUE(holds(run.output, c.says)) << run.output;
		if (c.code == 2) {
			// Refused before the log was read: no summary.
			EXPECT_FALSE(holds(run.output, "Installation:")) << run.output;
		}
		if (c.written) {
			EXPECT_TRUE(contents(page).starts_with("<!DOCTYPE html>")) << c.page;
			EXPECT_TRUE(holds(contents(page), "<meta name=\"generator\" content=\"tcmwd-check ")) << c.page;
		} else if (!before.empty()) {
			EXPECT_EQ(contents(page), before);
		}
		EXPECT_FALSE(std::filesystem::exists(
		    std::filesystem::symlink_status(page.parent_path() / (page.filename().string() + ".tcmwd-check-partial"))));
	}
	EXPECT_EQ(contents(log), log_text());
	EXPECT_EQ(tcmwd::test::read_file(root / "versionlib-1-6-1170-0.bin"), library);
	EXPECT_TRUE(std::filesystem::is_empty(root / "sub"));

	// A page written once is the checker's own: it is written again.
	const auto again = run_checker({"--log-file", utf8(log), "--html", utf8(root / "new.html")});
	EXPECT_EQ(again.code, 0u) << again.output;
}

#ifdef _WIN32
// A program that holds the page open and lets it be read but not replaced (as a scanner may): the
// rename is tried again a while, then the reason is said and the old page stays.
TEST(CheckPageTargetProgram, APageHeldByAnotherProgramStaysAndSaysWhy)
{
	GameFolder folder;
	folder.write("victim.log", log_text());
	folder.write("held.html", first_release_page());
	const auto page = folder.path() / "held.html";
	const HANDLE held = CreateFileW(page.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
	                                FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(held, INVALID_HANDLE_VALUE);
	const auto run = run_checker({"--log-file", utf8(folder.path() / "victim.log"), "--html", utf8(page)});
	CloseHandle(held);
	EXPECT_EQ(run.code, 1u) << run.output;
	EXPECT_TRUE(holds(run.output, "the page " + utf8(page) + " cannot be written: ")) << run.output;
	EXPECT_TRUE(holds(run.output, "(putting ")) << run.output;
	EXPECT_EQ(contents(page), first_release_page());
	EXPECT_FALSE(std::filesystem::exists(folder.path() / "held.html.tcmwd-check-partial"));
}
#else
// Root writes into any folder: a folder the player may not write into needs a user who may not.
TEST(CheckPageTargetProgram, AFolderThatMayNotBeWrittenToSaysSo)
{
	constexpr const char* setpriv = "/usr/bin/setpriv";
	if (geteuid() != 0) {
		GTEST_SKIP() << "changing to an unprivileged user needs root, and this test runs as user " << geteuid();
	}
	if (!std::filesystem::exists(setpriv)) {
		GTEST_SKIP() << "no " << setpriv << " (util-linux) to run the checker as an unprivileged user";
	}
	GameFolder folder;
	folder.write("victim.log", log_text());
	std::filesystem::create_directories(folder.path() / "read-only");
	// The user "nobody" may read the folder and the log, and write nowhere in it.
	std::filesystem::permissions(folder.path(), std::filesystem::perms{0755});
	std::filesystem::permissions(folder.path() / "read-only", std::filesystem::perms{0755});
	std::filesystem::permissions(folder.path() / "victim.log", std::filesystem::perms{0644});
	const auto page = folder.path() / "read-only" / "page.html";
	const auto run = tcmwd::check::test::run_command({setpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
	                                                  tcmwd::check::test::program(), "--log-file",
	                                                  utf8(folder.path() / "victim.log"), "--html", utf8(page)});
	EXPECT_EQ(run.code, 1u) << run.output;
	EXPECT_TRUE(holds(run.output, "the page " + utf8(page) + " cannot be written: " +
	                                  tcmwd::check::system_words(std::make_error_code(std::errc::permission_denied)) +
	                                  " (creating "))
	    << run.output;
	EXPECT_TRUE(holds(run.output, "Installation: every patch written")) << run.output;
	EXPECT_FALSE(std::filesystem::exists(page));
}
#endif
