#pragma once

// The exit codes of the check of a game (the log command has its own, log/LogExitCodes.h), and the
// one that both commands give for wrong usage.

namespace tcmwd::check
{
	inline constexpr int exit_would_start = 0;     // with all its patches
	inline constexpr int exit_would_not_start = 1; // any problem, no game found, or no report written
	inline constexpr int exit_usage = 2;
} // namespace tcmwd::check
