/*
 * Reports errors to the log and, when they are fatal, in a message box before ending the process.
 * report does the work for both public functions; its a_fail argument decides whether it returns
 * at all.
 */
#include "SKSE/Report.h"

#include <windows.h>

// The linker places this symbol at the start of the module this code is linked into. Its address
// serves as that module's handle, so the caption names this module and not necessarily the game's
// executable.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace SKSE
{
	namespace
	{
		constexpr std::wstring_view encoding_error = L"<character encoding error>";

		// Half of the longest classic path; doubled before the first try.
		constexpr std::size_t initial_name_length = 130;

		bool report(std::string_view a_message, bool a_fail, const std::source_location& a_loc) noexcept
		{
			std::wstring body;
			std::wstring caption;
			try {
				body = detail::report_wide_body(a_loc.file_name(), a_loc.line(), a_message);
				caption = detail::module_caption(&__ImageBase);
			} catch (...) {
				// If building the body throws, the caption is still empty and the box falls back
				// to Windows' default title.
				body = encoding_error;
			}
			// The line is logged first because the message box blocks until it is dismissed and
			// the process ends after it.
			detail::write_report_line(a_message, a_loc);
			if (!a_fail) {
				return true;
			}
			::MessageBoxW(nullptr, body.c_str(), caption.empty() ? nullptr : caption.c_str(), MB_OK);
			::TerminateProcess(::GetCurrentProcess(), 1);
			for (;;) {
				::Sleep(INFINITE); // the process is ending; nothing after the report may run
			}
		}
	} // namespace

	std::wstring detail::report_wide_body(std::string_view a_file, std::uint32_t a_line, std::string_view a_message)
	{
		const auto body = report_body(a_file, a_line, a_message);
		const auto length = static_cast<int>(body.size());
		// With flags of 0, invalid UTF-8 is replaced rather than refused, so a damaged message can
		// still be shown. The body cannot be empty, since report_body adds the line number, so 0
		// means failure.
		const int needed = ::MultiByteToWideChar(CP_UTF8, 0, body.data(), length, nullptr, 0);
		if (needed == 0) {
			return std::wstring{encoding_error};
		}
		std::wstring wide(static_cast<std::size_t>(needed), L'\0');
		if (::MultiByteToWideChar(CP_UTF8, 0, body.data(), length, wide.data(), needed) == 0) {
			return std::wstring{encoding_error};
		}
		return wide;
	}

	std::wstring detail::module_caption(void* a_module) noexcept
	{
		try {
			std::wstring buffer(initial_name_length, L'\0');
			for (;;) {
				// Tested before doubling so that the new size still fits a DWORD.
				if (buffer.size() > 0xFFFFFFFFull / 2) {
					return {};
				}
				buffer.resize(buffer.size() * 2);
				const DWORD length = ::GetModuleFileNameW(static_cast<HMODULE>(a_module), buffer.data(),
				                                          static_cast<DWORD>(buffer.size()));
				if (length == 0) {
					return {};
				}
				// A length equal to the buffer's size means truncation, so the loop retries with
				// 520 characters after 260.
				if (length != buffer.size()) {
					buffer.resize(length);
					return report_caption(buffer);
				}
			}
		} catch (...) {
			return {};
		}
	}

	void report_fatal(std::string_view a_message, std::source_location a_loc) noexcept
	{
		// With true, report does not return. Callers depend on that: Init goes on to use a pointer
		// that it has just tested for null.
		report(a_message, true, a_loc);
		std::abort();
	}

	bool report_error(std::string_view a_message, bool a_fail, std::source_location a_loc) noexcept
	{
		return report(a_message, a_fail, a_loc);
	}
} // namespace SKSE
