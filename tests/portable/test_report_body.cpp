#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "SKSE/Report.h"

using SKSE::detail::report_body;

TEST(ReportBody, ShortensTheSourcePathAfterItsFirstSourceFolder)
{
	struct Case
	{
		const char* file;
		const char* body;
	};
	const Case cases[] = {
	    {R"(C:\build\proj\src\main)", "main(12): boom"},
	    {"/home/dev/proj/src/SKSE/API.cpp", "SKSE/API.cpp(12): boom"},
	    {R"(D:\a\include\REL\x\src\y.h)", "REL/x/src/y.h(12): boom"},
	    {R"(C:\a\src\b\include\c.h)", "b/include/c.h(12): boom"},
	    {"src/main/main.cpp", "main/main.cpp(12): boom"},
	    {"include/SKSE/Trampoline", "SKSE/Trampoline(12): boom"},
	    {R"(C:\build\proj\lib\x.cpp)", "C:/build/proj/lib/x.cpp(12): boom"},
	    {R"(C:\build\.\proj\..\other\\lib\x.cpp)", "C:/build/other/lib/x.cpp(12): boom"},
	    {"C:/build/tmp/../src/Hooks", "Hooks(12): boom"},
	    {"/proj/mysrc/a.cpp", "/proj/mysrc/a.cpp(12): boom"},
	    {"/proj/source/a.cpp", "/proj/source/a.cpp(12): boom"},
	    {"/proj/src", "/proj/src(12): boom"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(report_body(c.file, 12, "boom"), c.body) << "file " << c.file;
	}
}

// The build names every source relative to the project's folder, so that a report reads the same
// wherever the tree lies, below a folder named src or include too.
TEST(ReportBody, SourcesAreNamedFromTheProjectsFolder)
{
	const std::string file = std::source_location::current().file_name();
	// clang names them with backslashes for Windows, which the body turns into slashes.
	EXPECT_TRUE(file == "tests/portable/test_report_body.cpp" || file == R"(tests\portable\test_report_body.cpp)")
	    << file;
	EXPECT_EQ(report_body(file, 7, "boom"), "tests/portable/test_report_body.cpp(7): boom");
}

TEST(ReportBody, CarriesTheMessageAndLineUnchanged)
{
	EXPECT_EQ(report_body("src/a", 4294967295u, "{} \xFF\n text"), "a(4294967295): {} \xFF\n text");
	EXPECT_EQ(report_body("", 0, ""), "(0): ");
}

TEST(ReportCaption, IsTheLastPathComponent)
{
	EXPECT_EQ(SKSE::detail::report_caption(LR"(C:\Games\Data\SKSE\Plugins\TandemCueMenderWrightlyDoven.dll)"),
	          L"TandemCueMenderWrightlyDoven.dll");
	EXPECT_EQ(SKSE::detail::report_caption(L"Z:/mixed\\sep/Plugin.dll"), L"Plugin.dll");
	EXPECT_EQ(SKSE::detail::report_caption(L"Plugin.dll"), L"Plugin.dll");
}
