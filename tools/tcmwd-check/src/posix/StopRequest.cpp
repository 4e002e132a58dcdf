#include "base/StopRequest.h"

#include <csignal>

namespace tcmwd::check
{
	namespace
	{
		volatile std::sig_atomic_t requested = 0;

		extern "C" void note_request(int) noexcept
		{
			requested = 1;
		}
	} // namespace

	void catch_stop_requests() noexcept
	{
		struct sigaction action
		{};
		action.sa_handler = note_request;
		sigemptyset(&action.sa_mask);
		sigaction(SIGINT, &action, nullptr);
		sigaction(SIGTERM, &action, nullptr);
		// A write to a pipe whose reader is gone fails with EPIPE, and the follower ends quietly.
		struct sigaction ignore
		{};
		ignore.sa_handler = SIG_IGN;
		sigemptyset(&ignore.sa_mask);
		sigaction(SIGPIPE, &ignore, nullptr);
	}

	bool stop_requested() noexcept
	{
		return requested != 0;
	}
} // namespace tcmwd::check
