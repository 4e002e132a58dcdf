/*
 * Writes UTF-8 text to the standard handles, and tells whether the console window belongs to this
 * process alone. Text goes first to the console route, which declines a handle that is no console;
 * the byte route then takes it unchanged.
 */
#include "base/Console.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace tcmwd::check
{
	namespace
	{
		// A console shows UTF-16 text whatever its code page; a file or a pipe gets the UTF-8 bytes.
		[[nodiscard]] bool write_console(HANDLE a_handle, std::string_view a_text)
		{
			DWORD mode = 0;
			// Fails for a file or a pipe, which sends write_text on to write_bytes.
			if (!GetConsoleMode(a_handle, &mode)) {
				return false;
			}
			// An empty text would convert to length 0, which below counts as a failure.
			if (a_text.empty()) {
				return true;
			}
			// The first call only measures, in UTF-16 units: "é" is two bytes but one unit. The
			// second fills the buffer.
			const auto length =
			    MultiByteToWideChar(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()), nullptr, 0);
			if (length <= 0) {
				return false;
			}
			std::wstring wide(static_cast<std::size_t>(length), L'\0');
			MultiByteToWideChar(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()), wide.data(), length);
			const wchar_t* at = wide.data();
			auto left = static_cast<DWORD>(wide.size());
			while (left > 0) {
				DWORD written = 0;
				if (!WriteConsoleW(a_handle, at, left, &written, nullptr) || written == 0) {
					return false;
				}
				// The console may take only part of the text; the rest goes in the next round.
				at += written;
				left -= written;
			}
			return true;
		}

		[[nodiscard]] bool write_bytes(HANDLE a_handle, std::string_view a_text)
		{
			while (!a_text.empty()) {
				DWORD written = 0;
				if (!WriteFile(a_handle, a_text.data(), static_cast<DWORD>(a_text.size()), &written, nullptr) ||
				    written == 0) {
					return false;
				}
				a_text.remove_prefix(written);
			}
			return true;
		}
	} // namespace

	bool write_text(Stream a_stream, std::string_view a_text)
	{
		const auto handle = GetStdHandle(a_stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
		if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
			// No stream at all (a program started without one): nothing is lost that anyone could read.
			return true;
		}
		return write_console(handle, a_text) || write_bytes(handle, a_text);
	}

	bool console_is_own() noexcept
	{
		DWORD processes[2]{};
		// The call returns how many processes share the console, even when they exceed the two
		// slots. One means only this program, and 0 means failure or no console.
		return GetConsoleProcessList(processes, 2) == 1;
	}

	void wait_for_enter()
	{
		static_cast<void>(write_text(Stream::out, std::string{enter_prompt} + "\n"));
		std::string line;
		std::getline(std::cin, line);
	}
} // namespace tcmwd::check
