#include <gtest/gtest.h>

#include <windows.h>

#include "SKSE/Report.h"
#include "Scene.h"

using tcmwd::game::run;
using tcmwd::game::say;

TCMWD_SCENE(report_fatal)
{
	SKSE::report_fatal("the end {} of \"it\"");
}

TCMWD_SCENE(report_error)
{
	say("soft", SKSE::report_error("soft failure", false) ? "true" : "false");
	SKSE::report_error("hard failure", true);
	say("after", "still running");
	return 0;
}

TEST(FatalReport, EndsTheProcessWithExitCodeOneAfterItsCriticalLine)
{
	const auto result = run({.scene = "report_fatal"});
	EXPECT_EQ(result.exit_code, 1u);
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"the end {} of \"it\""}) << result.output;
}

TEST(FatalReport, ErrorFormEndsOnlyWhenAskedTo)
{
	const auto result = run({.scene = "report_error"});
	EXPECT_EQ(result.exit_code, 1u);
	EXPECT_EQ(result.said_once("soft"), "true");
	EXPECT_TRUE(result.said("after").empty());
	EXPECT_EQ(result.logged("critical"), (std::vector<std::string>{"soft failure", "hard failure"})) << result.output;
}

TEST(FatalReport, BodyKeepsInvalidUtf8AsReplacementCharacters)
{
	EXPECT_EQ(SKSE::detail::report_wide_body(R"(C:\x\src\main)", 12, "bad \xFF byte"), L"main(12): bad \xFFFD byte");
	EXPECT_EQ(SKSE::detail::report_wide_body("src/a", 1, "caf\xC3\xA9"), L"a(1): caf\u00E9");
}

TEST(FatalReport, CaptionIsTheModuleFileNameEvenBeyondTheClassicPathLimit)
{
	const auto own = tcmwd::game::variant_exe("se-1.5.97.0");
	const auto probe = own.parent_path().parent_path() / TCMWD_PROBE_DLL;

	auto dir = tcmwd::game::scratch_dir("long-caption");
	while (dir.wstring().size() < 300) {
		dir /= "a-rather-long-folder-name-for-the-caption-test";
	}
	std::filesystem::create_directories(L"\\\\?\\" + dir.wstring());
	const auto copy = dir / "Plugin With A Long Path.dll";
	ASSERT_TRUE(::CopyFileW(probe.c_str(), (L"\\\\?\\" + copy.wstring()).c_str(), FALSE)) << ::GetLastError();
	ASSERT_GT(copy.wstring().size(), 260u);

	const auto module = ::LoadLibraryW((L"\\\\?\\" + copy.wstring()).c_str());
	ASSERT_NE(module, nullptr) << ::GetLastError();
	EXPECT_EQ(SKSE::detail::module_caption(module), L"Plugin With A Long Path.dll");
	::FreeLibrary(module);

	EXPECT_EQ(SKSE::detail::module_caption(nullptr), L"SkyrimSE.exe") << "a null handle names the executable";
}
