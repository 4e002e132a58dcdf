// Every process a test starts: started again only when wine lost it while it started up.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/ProcessStart.h"

using tcmwd::test::process_starts;
using tcmwd::test::start_again_while_lost;
using tcmwd::test::start_process;

namespace
{
	// Starts that fail with the given errors, in turn, and then succeed.
	struct Starts
	{
		std::vector<DWORD> errors;
		int calls = 0;

		BOOL operator()()
		{
			const auto index = static_cast<std::size_t>(calls++);
			if (index < errors.size()) {
				::SetLastError(errors[index]);
				return FALSE;
			}
			return TRUE;
		}
	};

	struct Restarts
	{
		std::vector<DWORD> errors;
		BOOL started;
		int calls;
		DWORD last_error; // when not started
	};
} // namespace

TEST(ProcessStart, StartsAgainOnlyWhileWineLosesTheProcess)
{
	const std::vector<Restarts> cases{
	    {{}, TRUE, 1, 0},
	    {{ERROR_INTERNAL_ERROR}, TRUE, 2, 0},
	    {{ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR}, TRUE, 3, 0},
	    {{ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR}, FALSE, 3, ERROR_INTERNAL_ERROR},
	    // Any other error is the answer: the program is missing, or is no program.
	    {{ERROR_FILE_NOT_FOUND}, FALSE, 1, ERROR_FILE_NOT_FOUND},
	    {{ERROR_INTERNAL_ERROR, ERROR_BAD_EXE_FORMAT}, FALSE, 2, ERROR_BAD_EXE_FORMAT},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(::testing::Message() << c.errors.size() << " failed starts");
		Starts starts{c.errors};
		std::vector<std::string> said;
		const BOOL started =
		    start_again_while_lost(std::ref(starts), L"C:\\Gäme\\SkyrimSE.exe", [&](const std::string& a_line) {
			    said.push_back(a_line);
			    ::SetLastError(ERROR_ACCESS_DENIED); // saying it must not change the start's error
		    });
		const DWORD error = ::GetLastError();
		EXPECT_EQ(started, c.started);
		EXPECT_EQ(starts.calls, c.calls);
		EXPECT_LE(starts.calls, process_starts);
		if (!c.started) {
			EXPECT_EQ(error, c.last_error);
		}
		// One line per restart, naming the program, the error and the start it makes.
		ASSERT_EQ(said.size(), static_cast<std::size_t>(c.calls - 1));
		for (std::size_t i = 0; i < said.size(); ++i) {
			EXPECT_EQ(said[i],
			          "test: started again: C:\\G\xC3\xA4me\\SkyrimSE.exe was lost while it started (error 1359); "
			          "start " +
			              std::to_string(i + 2) + " of 3");
		}
	}
}

TEST(ProcessStart, RunsTheCommandItIsGiven)
{
	const auto cmd = std::filesystem::path{_wgetenv(L"SystemRoot")} / L"system32" / L"cmd.exe";
	std::wstring command = L"cmd.exe /c exit 7";
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION process{};
	ASSERT_TRUE(start_process(cmd.c_str(), command, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, startup, process))
	    << "error " << ::GetLastError();
	ASSERT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
	DWORD code = 0;
	::GetExitCodeProcess(process.hProcess, &code);
	::CloseHandle(process.hThread);
	::CloseHandle(process.hProcess);
	EXPECT_EQ(code, 7u);
	EXPECT_EQ(command, L"cmd.exe /c exit 7");
}

TEST(ProcessStart, AMissingProgramGivesTheSystemsError)
{
	const auto missing = std::filesystem::temp_directory_path() / L"tcmwd-no-such-program" / L"missing.exe";
	std::wstring command = L"\"" + missing.wstring() + L"\"";
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION process{};
	EXPECT_FALSE(start_process(missing.c_str(), command, FALSE, 0, nullptr, nullptr, startup, process));
	const DWORD error = ::GetLastError();
	EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << "error " << error;
}
