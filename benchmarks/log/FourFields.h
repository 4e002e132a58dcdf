#pragma once

// The yardstick of the log reader: the file read in the reader's pieces, each line cut at memchr
// line ends into time, level, thread and message, and the messages counted per thread. Whatever a
// summary does beyond this is what it costs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace tcmwd::bench
{
	inline constexpr std::size_t log_piece = std::size_t{1} << 20; // the reader's

	struct FieldCounts
	{
		std::uint64_t lines{0};
		std::uint64_t message_bytes{0};
		std::unordered_map<std::string, std::uint64_t> per_thread;
	};

	[[nodiscard]] FieldCounts four_fields(const std::filesystem::path& a_path);
} // namespace tcmwd::bench
