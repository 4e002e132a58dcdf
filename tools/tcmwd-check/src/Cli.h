#pragma once

// The command line of tcmwd-check: arguments in, report out, and the exit code.

#include <ostream>
#include <span>
#include <string>

namespace tcmwd::check
{
	inline constexpr int exit_would_start = 0;
	inline constexpr int exit_would_not_start = 1;
	inline constexpr int exit_usage = 2;

	// a_args holds the arguments after the program's name.
	[[nodiscard]] int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err);
} // namespace tcmwd::check
