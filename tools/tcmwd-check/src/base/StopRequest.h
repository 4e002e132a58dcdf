#pragma once

// A program that runs until it is told to stop: Ctrl+C and SIGTERM (on Windows the console's
// control events) ask it to stop, and it ends by itself, having said what it saw; a closed output
// (a pipe whose reader is gone) makes a write fail instead of ending the program.

namespace tcmwd::check
{
	// From now on a stop request is noted instead of ending the program.
	void catch_stop_requests() noexcept;
	[[nodiscard]] bool stop_requested() noexcept;
} // namespace tcmwd::check
