#pragma once

// Long logs in the plugin's exact format for timing the log reader, in two mixes: engine threads
// interleave, line by line, the lines of 64 clips after the plugin's start-up lines.
//   fixups    eight threads; per clip two fix-up blocks and a short activation report with one
//             block nested (every fourth clip has an event its project lacks)
//   reports   four threads; per clip a fix-up block and a full activation report of a dense kill
//             move: twelve triggers within 0.13 s in every list, four binding triggers with
//             payloads, the nested block rewriting all twelve (every fourth clip lacks one event)
// Each thread goes through every clip once per round; what a summary must find follows from the
// rounds written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tcmwd::bench
{
	enum class LogMix : unsigned char
	{
		fixups,
		reports,
	};

	[[nodiscard]] std::optional<LogMix> log_mix_named(std::string_view a_name) noexcept;
	[[nodiscard]] std::string_view log_mix_name(LogMix a_mix) noexcept;

	struct GeneratedLog
	{
		std::filesystem::path path;
		LogMix mix{LogMix::fixups};
		std::size_t bytes{0};
		std::uint64_t lines{0};
		std::uint64_t rounds{0};
		unsigned threads{0};
		unsigned clips{0};
		// Per clip and thread in one round.
		unsigned preparations{0};     // fix-up blocks, nested ones included
		unsigned faulty_failures{0};  // failure lines of a faulty clip (clip 0 is one)
		unsigned final_triggers{0};   // in each activation's final list
		unsigned binding_triggers{0}; // distinct binding triggers of a clip
	};

	// Writes about a_bytes of log (whole rounds, at least one) to a_path; empty when it cannot be
	// written.
	[[nodiscard]] std::optional<GeneratedLog> write_log(const std::filesystem::path& a_path, LogMix a_mix,
	                                                    std::size_t a_bytes);
} // namespace tcmwd::bench
