#pragma once

// The checker started as a child process, its standard input and output in pipes.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "windows/ProcessStart.h"

namespace tcmwd::check::test
{
	// Guards a test against a child that never ends; no answer is judged by time.
	constexpr DWORD hang_guard_ms = 60000;

	inline std::wstring program()
	{
		if (const auto* path = _wgetenv(L"TCMWD_CHECK_PROGRAM"); path && *path) {
			return std::filesystem::absolute(path).wstring();
		}
		return std::filesystem::absolute(TCMWD_CHECK_PROGRAM_DEFAULT).wstring();
	}

	class Handle
	{
	public:
		Handle() = default;
		explicit Handle(HANDLE a_handle) : _handle(a_handle) {}
		~Handle() { reset(); }
		Handle(const Handle&) = delete;
		Handle& operator=(const Handle&) = delete;
		void reset()
		{
			if (_handle) {
				CloseHandle(_handle);
				_handle = nullptr;
			}
		}
		HANDLE* out() { return &_handle; }
		[[nodiscard]] HANDLE get() const { return _handle; }

	private:
		HANDLE _handle{nullptr};
	};

	enum class Start
	{
		own_console, // as Explorer starts it: a console of its own, here without a window
		through_cmd, // from a command prompt: cmd's console, shared
		batch_file,  // a .bat a player wrote, run by cmd: the arguments are the file's path alone
	};

	// A running checker with its standard input and output in pipes.
	class Child
	{
	public:
		Child(Start a_start, const std::wstring& a_args)
		{
			SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
			Handle inRead;
			Handle outWrite;
			EXPECT_TRUE(CreatePipe(inRead.out(), _inWrite.out(), &inherit, 0));
			EXPECT_TRUE(CreatePipe(_outRead.out(), outWrite.out(), &inherit, 0));
			SetHandleInformation(_inWrite.get(), HANDLE_FLAG_INHERIT, 0);
			SetHandleInformation(_outRead.get(), HANDLE_FLAG_INHERIT, 0);

			STARTUPINFOW startup{};
			startup.cb = sizeof(startup);
			startup.dwFlags = STARTF_USESTDHANDLES;
			startup.hStdInput = inRead.get();
			startup.hStdOutput = outWrite.get();
			startup.hStdError = outWrite.get();
			std::wstring command = L"\"" + program() + L"\" " + a_args;
			if (a_start == Start::through_cmd) {
				command = L"cmd.exe /c \"" + command + L"\"";
			} else if (a_start == Start::batch_file) {
				command = L"cmd.exe /c \"" + a_args + L"\"";
			}
			PROCESS_INFORMATION info{};
			const auto started =
			    tcmwd::test::start_process(nullptr, command, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, startup, info);
			const auto error = started ? 0 : GetLastError();
			EXPECT_TRUE(started) << "CreateProcessW failed: " << error;
			if (started) {
				*_process.out() = info.hProcess;
				CloseHandle(info.hThread);
			}
			outWrite.reset();
			inRead.reset();
			_reader = std::thread{[this] { read_all(); }};
		}

		~Child()
		{
			_inWrite.reset();
			if (_process.get() && WaitForSingleObject(_process.get(), hang_guard_ms) == WAIT_TIMEOUT) {
				TerminateProcess(_process.get(), 99);
			}
			if (_reader.joinable()) {
				_reader.join();
			}
		}

		Child(const Child&) = delete;
		Child& operator=(const Child&) = delete;

		// Whether the output came to hold the text before the child ended.
		bool wait_for_output(const std::string& a_text)
		{
			const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds{hang_guard_ms};
			while (std::chrono::steady_clock::now() < until) {
				if (output().find(a_text) != std::string::npos) {
					return true;
				}
				if (_done) {
					return output().find(a_text) != std::string::npos;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds{10});
			}
			return false;
		}

		[[nodiscard]] bool running() const { return WaitForSingleObject(_process.get(), 0) == WAIT_TIMEOUT; }
		// Ends a child that runs until it is stopped (a log followed) once the test has read it.
		void terminate()
		{
			TerminateProcess(_process.get(), 99);
			finish();
		}

		void send(const std::string& a_text)
		{
			DWORD written = 0;
			EXPECT_TRUE(WriteFile(_inWrite.get(), a_text.data(), static_cast<DWORD>(a_text.size()), &written, nullptr));
		}

		void close_input() { _inWrite.reset(); }

		// The exit code, or 259 (STILL_ACTIVE) when the child did not end.
		DWORD finish()
		{
			DWORD code = STILL_ACTIVE;
			if (WaitForSingleObject(_process.get(), hang_guard_ms) == WAIT_OBJECT_0) {
				GetExitCodeProcess(_process.get(), &code);
			}
			if (_reader.joinable()) {
				_reader.join();
			}
			return code;
		}

		std::string output()
		{
			std::lock_guard lock{_mutex};
			return _output;
		}

	private:
		void read_all()
		{
			char buffer[4096];
			DWORD read = 0;
			while (ReadFile(_outRead.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
				std::lock_guard lock{_mutex};
				_output.append(buffer, read);
			}
			_done = true;
		}

		Handle _process;
		Handle _inWrite;
		Handle _outRead;
		std::thread _reader;
		std::mutex _mutex;
		std::string _output;
		std::atomic_bool _done{false};
	};

} // namespace tcmwd::check::test
