// Text in the console itself: a folder name beyond ASCII reads correctly whatever the console's
// code page, because the checker hands the console UTF-16.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Child.h"

namespace
{
	// What the console at the child's screen shows, when the test can attach to it.
	std::wstring screen_of(DWORD a_process)
	{
		FreeConsole();
		if (!AttachConsole(a_process)) {
			return {};
		}
		const auto out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
		                             nullptr, OPEN_EXISTING, 0, nullptr);
		std::wstring text;
		CONSOLE_SCREEN_BUFFER_INFO info{};
		if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
			const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y + 1);
			text.assign(cells, L' ');
			DWORD read = 0;
			ReadConsoleOutputCharacterW(out, text.data(), cells, COORD{0, 0}, &read);
			text.resize(read);
		}
		if (out != INVALID_HANDLE_VALUE) {
			CloseHandle(out);
		}
		FreeConsole();
		return text;
	}
} // namespace

TEST(CheckConsole, FolderNamesBeyondAsciiReadCorrectlyInTheConsole)
{
	const auto folder = std::filesystem::temp_directory_path() / L"tcmwd-check-Ärger-Skyrim-Ωμέγα";
	std::filesystem::create_directories(folder);
	std::wstring command = L"\"" + tcmwd::check::test::program() + L"\" \"" + folder.wstring() + L"\"";
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION info{};
	ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
	                           &startup, &info));
	std::wstring screen;
	const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds{tcmwd::check::test::hang_guard_ms};
	while (std::chrono::steady_clock::now() < until && screen.find(L"Press Enter to close") == std::wstring::npos) {
		std::this_thread::sleep_for(std::chrono::milliseconds{20});
		screen = screen_of(info.dwProcessId);
		if (WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) {
			break;
		}
	}
	TerminateProcess(info.hProcess, 0);
	CloseHandle(info.hThread);
	CloseHandle(info.hProcess);
	std::filesystem::remove(folder);
	if (screen.empty()) {
		GTEST_SKIP() << "this system lets no test read another program's console";
	}
	EXPECT_NE(screen.find(L"tcmwd-check-Ärger-Skyrim-Ωμέγα"), std::wstring::npos)
	    << reinterpret_cast<const char*>(std::filesystem::path{screen}.u8string().c_str());
}
