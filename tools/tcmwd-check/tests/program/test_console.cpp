// The checker as a player starts it on Windows: from Explorer or a mod manager (a console of its
// own, which closes when the program ends) and from a command prompt (a console it shares).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Child.h"

using tcmwd::check::test::Child;
using tcmwd::check::test::Start;

namespace
{
	std::wstring empty_folder()
	{
		auto folder = std::filesystem::temp_directory_path() / L"tcmwd-check-console-empty";
		std::filesystem::create_directories(folder);
		return L"\"" + folder.wstring() + L"\"";
	}

	struct ExitPath
	{
		const char* name;
		std::wstring args;
		DWORD code;
		const char* says;
	};

	std::vector<ExitPath> exit_paths()
	{
		return {
		    {"findings", empty_folder(), 1, "[problem] plugin: would not start"},
		    {"wrong usage", L"--frobnicate", 2, "unknown option --frobnicate"},
		    {"help", L"--help", 0, "usage: tcmwd-check"},
		};
	}
} // namespace

TEST(CheckConsole, AConsoleOfItsOwnWaitsForOneLine)
{
	for (const auto& path : exit_paths()) {
		Child child{Start::own_console, path.args};
		ASSERT_TRUE(child.wait_for_output("Press Enter to close\n")) << path.name << "\n" << child.output();
		EXPECT_NE(child.output().find(path.says), std::string::npos) << path.name << "\n" << child.output();
		// The prompt is written just before the read, so the child waits now.
		EXPECT_TRUE(child.running()) << path.name;
		child.send("\r\n");
		EXPECT_EQ(child.finish(), path.code) << path.name << "\n" << child.output();
	}
}

TEST(CheckConsole, TheEndOfInputEndsTheWait)
{
	Child child{Start::own_console, empty_folder()};
	ASSERT_TRUE(child.wait_for_output("Press Enter to close\n")) << child.output();
	child.close_input();
	EXPECT_EQ(child.finish(), 1u) << child.output();
}

TEST(CheckConsole, JsonAndNoWaitNeverWait)
{
	for (const std::wstring& args : std::vector<std::wstring>{
	         L"--json " + empty_folder(), L"--no-wait " + empty_folder(), L"--no-wait --frobnicate"}) {
		Child child{Start::own_console, args};
		// Input stays open: a child that waited would not end.
		const auto code = child.finish();
		EXPECT_NE(code, STILL_ACTIVE) << child.output();
		EXPECT_EQ(child.output().find("Press Enter"), std::string::npos) << child.output();
	}
}

TEST(CheckConsole, ASharedConsoleDoesNotWait)
{
	for (const auto& path : exit_paths()) {
		Child child{Start::through_cmd, path.args};
		EXPECT_EQ(child.finish(), path.code) << path.name << "\n" << child.output();
		EXPECT_NE(child.output().find(path.says), std::string::npos) << path.name << "\n" << child.output();
		EXPECT_EQ(child.output().find("Press Enter"), std::string::npos) << path.name << "\n" << child.output();
	}
}
