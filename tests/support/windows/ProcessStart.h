#pragma once

// Every process a test starts is started here. Wine, on a heavily loaded machine, now and then
// loses a new process while it starts up and says ERROR_INTERNAL_ERROR: the process never ran, so it
// is started again (twice at most, after a short pause), and the test's output says so.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace tcmwd::test
{
	inline constexpr int process_starts = 3;

	// CreateProcessW with these arguments, started again while wine loses the process. On failure
	// GetLastError() holds the last start's error.
	[[nodiscard]] BOOL start_process(const wchar_t* a_application, std::wstring& a_command, BOOL a_inheritHandles,
	                                 DWORD a_flags, void* a_environment, const wchar_t* a_directory,
	                                 const STARTUPINFOW& a_startup, PROCESS_INFORMATION& a_process);

	// The rule itself: a_start (one CreateProcessW call) again while it fails with
	// ERROR_INTERNAL_ERROR, at most process_starts starts; each restart is a line to a_say, naming
	// a_what.
	[[nodiscard]] BOOL start_again_while_lost(const std::function<BOOL()>& a_start, std::wstring_view a_what,
	                                          const std::function<void(const std::string&)>& a_say);
} // namespace tcmwd::test
