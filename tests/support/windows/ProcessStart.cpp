/*
 * Starts a process and repeats the start while it fails with ERROR_INTERNAL_ERROR. start_process
 * wraps one CreateProcessW call in a lambda and hands it to start_again_while_lost, which does the
 * counting, the pause and the message. Since the start is passed in as a function, the rule can
 * also run without a real process.
 */
#include "ProcessStart.h"

#include "REL/Unicode.h"

#include <cstdio>

namespace tcmwd::test
{
	namespace
	{
		constexpr DWORD pause_before_restart_ms = 100;

		std::string utf8(std::wstring_view a_text)
		{
			return REL::utf16_to_utf8(a_text).value_or("?");
		}

		void say_on_stderr(const std::string& a_line)
		{
			std::fputs((a_line + "\n").c_str(), stderr);
			std::fflush(stderr);
		}
	} // namespace

	BOOL start_again_while_lost(const std::function<BOOL()>& a_start, std::wstring_view a_what,
	                            const std::function<void(const std::string&)>& a_say)
	{
		for (int start = 1;; ++start) {
			if (a_start()) {
				return TRUE;
			}
			// Read at once, since the calls that follow may change it; it is put back before FALSE
			// is returned.
			const DWORD error = ::GetLastError();
			// With process_starts at 3, the first two lost starts are repeated and the third
			// returns. Another error returns at once.
			if (error != ERROR_INTERNAL_ERROR || start == process_starts) {
				::SetLastError(error);
				return FALSE;
			}
			a_say("test: started again: " + utf8(a_what) + " was lost while it started (error " +
			      std::to_string(error) + "); start " + std::to_string(start + 1) + " of " +
			      std::to_string(process_starts));
			::Sleep(pause_before_restart_ms);
		}
	}

	BOOL start_process(const wchar_t* a_application, std::wstring& a_command, BOOL a_inheritHandles, DWORD a_flags,
	                   void* a_environment, const wchar_t* a_directory, const STARTUPINFOW& a_startup,
	                   PROCESS_INFORMATION& a_process)
	{
		// CreateProcessW may write into the command line: each start gets the caller's text afresh.
		const std::wstring command = a_command;
		return start_again_while_lost(
		    [&] {
			    a_command = command;
			    // CreateProcessW takes a non-const pointer, so each start gets its own copy.
			    auto startup = a_startup;
			    return ::CreateProcessW(a_application, a_command.data(), nullptr, nullptr, a_inheritHandles, a_flags,
			                            a_environment, a_directory, &startup, &a_process);
		    },
		    a_application ? std::wstring_view{a_application} : std::wstring_view{command}, say_on_stderr);
	}
} // namespace tcmwd::test
