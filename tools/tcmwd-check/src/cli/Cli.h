#pragma once

// The command line of tcmwd-check: arguments in, report out, and the exit code.

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "cli/ExitCodes.h"
#include "games/GameSearch.h"

namespace tcmwd::check
{
	// What the checker finds around it when it is named no folder.
	struct Surroundings
	{
		std::function<SearchPlaces()> places{installed_places};
		std::optional<std::filesystem::path> program_folder;
		// Where a log followed is said, each piece the moment it is known; false when the output is
		// gone. Without it the lines go to the output stream, flushed after each.
		std::function<bool(std::string_view)> live_output;
	};

	// a_args holds the arguments after the program's name.
	[[nodiscard]] int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err,
	                          const Surroundings& a_surroundings);
	// The program's own, in its surroundings: what it writes is fit for a terminal (visible_text).
	[[nodiscard]] int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err);

	// Whether the arguments leave the checker free to wait for Enter before it ends: output for tools
	// and an explicit --no-wait never wait.
	[[nodiscard]] bool may_wait(std::span<const std::string> a_args) noexcept;
} // namespace tcmwd::check
