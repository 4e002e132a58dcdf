#pragma once

// The exit codes of reading the plugin's logs; wrong usage, and a page that would go over a file not
// its own, give the command line's own (cli/ExitCodes.h).

namespace tcmwd::check
{
	inline constexpr int exit_logs_read = 0; // every log was read, and each is the plugin's
	// A log is missing, cannot be read or is not the plugin's, or the page cannot be written.
	inline constexpr int exit_log_problem = 1;
} // namespace tcmwd::check
