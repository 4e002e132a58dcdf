// The checker's command line as Windows hands it over: the player's quoting reaches the program
// through the C runtime's rule, and a name that is no text must not close the window in silence.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Child.h"

using tcmwd::check::test::Child;
using tcmwd::check::test::Start;

namespace
{
	std::wstring game_folder()
	{
		auto folder = std::filesystem::temp_directory_path() / L"tcmwd-check command line";
		std::filesystem::create_directories(folder);
		return folder.wstring();
	}
} // namespace

TEST(CheckCommandLineProgram, AQuotedTrailingBackslashEndsTheFolder)
{
	const auto folder = game_folder();
	struct Case
	{
		std::wstring args;
		const char* says;
	};
	for (const auto& c : {Case{L"\"" + folder + L"\\\" --no-wait", "[ok] game folder: "},
	                      Case{L"--no-wait \"" + folder + L"\\\" --json", "\"folder\": "}}) {
		Child child{Start::own_console, c.args};
		EXPECT_EQ(child.finish(), 1u) << child.output();
		EXPECT_NE(child.output().find(c.says), std::string::npos) << child.output();
		EXPECT_EQ(child.output().find("is not a folder"), std::string::npos) << child.output();
	}
}

TEST(CheckCommandLineProgram, AnArgumentThatIsNoTextIsNamed)
{
	// An unpaired surrogate: a name no folder has, which once ended the program without a word.
	Child child{Start::own_console, std::wstring{L"--no-wait \"x"} + wchar_t{0xD800} + L"\""};
	EXPECT_EQ(child.finish(), 2u) << child.output();
	EXPECT_NE(child.output().find("is not a folder"), std::string::npos) << child.output();
}
