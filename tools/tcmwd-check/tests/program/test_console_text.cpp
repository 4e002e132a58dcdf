// Text in the console itself: a folder name beyond ASCII reads correctly whatever the console's
// code page, because the checker hands the console UTF-16.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Child.h"
#include "windows/ProcessStart.h"

namespace
{
	// The test's hold on the child's console: attached, the test keeps the console (and what it
	// shows) alive after the child ends.
	class AttachedConsole
	{
	public:
		// Attaches to the console of a_process, trying until the child has one or has ended.
		explicit AttachedConsole(HANDLE a_process, DWORD a_id)
		{
			FreeConsole();
			const auto until =
			    std::chrono::steady_clock::now() + std::chrono::milliseconds{tcmwd::check::test::hang_guard_ms};
			while (std::chrono::steady_clock::now() < until) {
				if (AttachConsole(a_id)) {
					_attached = true;
					return;
				}
				if (WaitForSingleObject(a_process, 0) == WAIT_OBJECT_0) {
					return;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds{5});
			}
		}
		~AttachedConsole()
		{
			if (_attached) {
				FreeConsole();
			}
		}
		AttachedConsole(const AttachedConsole&) = delete;
		AttachedConsole& operator=(const AttachedConsole&) = delete;

		[[nodiscard]] bool attached() const { return _attached; }

		// What the console shows, up to the cursor's line.
		[[nodiscard]] std::wstring screen() const
		{
			const auto out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
			                             nullptr, OPEN_EXISTING, 0, nullptr);
			if (out == INVALID_HANDLE_VALUE) {
				return {};
			}
			std::wstring text;
			CONSOLE_SCREEN_BUFFER_INFO info{};
			if (GetConsoleScreenBufferInfo(out, &info)) {
				const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y + 1);
				text.assign(cells, L' ');
				DWORD read = 0;
				ReadConsoleOutputCharacterW(out, text.data(), cells, COORD{0, 0}, &read);
				text.resize(read);
			}
			CloseHandle(out);
			return text;
		}

	private:
		bool _attached{false};
	};
} // namespace

TEST(CheckConsole, FolderNamesBeyondAsciiReadCorrectlyInTheConsole)
{
	const auto folder = std::filesystem::temp_directory_path() / L"tcmwd-check-Ärger-Skyrim-Ωμέγα";
	std::filesystem::create_directories(folder);
	std::wstring command = L"\"" + tcmwd::check::test::program() + L"\" \"" + folder.wstring() + L"\"";
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION info{};
	ASSERT_TRUE(tcmwd::test::start_process(nullptr, command, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, startup, info))
	    << "CreateProcessW failed: " << GetLastError();
	std::wstring screen;
	{
		// The child looks at its console once, after its report: alone on it, it asks for Enter; with
		// the test attached already, it ends at once. Either way its report is on the screen when it
		// waits or ends, and the test, attached, reads it then.
		const AttachedConsole console{info.hProcess, info.dwProcessId};
		if (console.attached()) {
			const auto until =
			    std::chrono::steady_clock::now() + std::chrono::milliseconds{tcmwd::check::test::hang_guard_ms};
			while (std::chrono::steady_clock::now() < until && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT &&
			       console.screen().find(L"Press Enter to close") == std::wstring::npos) {
				std::this_thread::sleep_for(std::chrono::milliseconds{20});
			}
			screen = console.screen();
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
