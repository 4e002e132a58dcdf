#include "base/StopRequest.h"

#include <windows.h>

#include <atomic>

namespace tcmwd::check
{
	namespace
	{
		std::atomic<bool> requested{false};

		// Runs on a thread of its own. Ctrl+C and Ctrl+Break are taken in; a console closing, a logoff
		// or a shutdown give the program a few seconds, which the follower's next look fits into.
		BOOL WINAPI note_request(DWORD a_event) noexcept
		{
			switch (a_event) {
			case CTRL_C_EVENT:
			case CTRL_BREAK_EVENT:
			case CTRL_CLOSE_EVENT:
			case CTRL_LOGOFF_EVENT:
			case CTRL_SHUTDOWN_EVENT:
				requested = true;
				if (a_event == CTRL_C_EVENT || a_event == CTRL_BREAK_EVENT) {
					return TRUE;
				}
				// The system ends the process when this returns, and gives it a few seconds: the
				// follower finishes within them and ends the process itself.
				Sleep(4000);
				return TRUE;
			default:
				return FALSE;
			}
		}
	} // namespace

	void catch_stop_requests() noexcept
	{
		SetConsoleCtrlHandler(note_request, TRUE);
	}

	bool stop_requested() noexcept
	{
		return requested;
	}
} // namespace tcmwd::check
