#pragma once

// Reading a log file in pieces of a fixed size, line by line (LineSplitter): the file is never held
// whole.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	// A file whose last change is less than this old, and which ends in the middle of a line or of
	// an activation, may be one the game is still writing.
	inline constexpr std::chrono::seconds still_written_within{10};

	// The summary of the log file at a_path, kept within about a_budget bytes; empty with a_error set
	// when it cannot be read.
	[[nodiscard]] std::optional<LogSummary> summarise_log_file(const std::filesystem::path& a_path,
	                                                           std::string& a_error,
	                                                           std::size_t a_budget = LogSummariser::default_budget);
} // namespace tcmwd::check
