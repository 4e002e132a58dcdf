#pragma once

// A file the checker writes (the log's page) is written whole beside its target, under a name of
// its own, and put in the target's place in one step only when it is complete: a full disk or a
// program that ends half-way leaves the old file, or none, and nothing half-written. A link at the
// target is replaced; what it leads to is left alone.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/PieceSink.h"
#include "base/SystemFiles.h"

namespace tcmwd::check
{
	// How often a rename that the system refuses for a moment is tried in all.
	inline constexpr int rename_tries = 20;

	// The file beside a_target that is written first: its name with this added. A file left under
	// that name (the checker was ended half-way) is the checker's own and is replaced.
	inline constexpr std::string_view partial_suffix = ".tcmwd-check-partial";
	[[nodiscard]] std::filesystem::path partial_name(const std::filesystem::path& a_target);

	// Writes a_bytes to a_target; empty when the file is in place, otherwise the reason, in the
	// system's words with what was being done ("permission denied (creating ...)").
	[[nodiscard]] std::optional<std::string> write_file(const std::filesystem::path& a_target, std::string_view a_bytes,
	                                                    FileCalls& a_calls = system_file_calls());

	// The same for a file too long to be held whole: a_write hands its bytes to the sink in pieces,
	// each written as it comes. The file is put in place only when a_write has returned and every
	// piece was written; the first piece that cannot be is the reason, and a_write may stop when the
	// sink says it failed. What a_write throws goes on to the caller, the partial file removed.
	[[nodiscard]] std::optional<std::string> write_file_in_pieces(const std::filesystem::path& a_target,
	                                                              const std::function<void(PieceSink&)>& a_write,
	                                                              FileCalls& a_calls = system_file_calls());
} // namespace tcmwd::check
