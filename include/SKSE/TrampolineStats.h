#pragma once

// The trampoline's usage line: how much of its block has been carved.

#include <cstdint>
#include <string>
#include <string_view>

namespace SKSE::detail
{
	// name, bytes carved, block capacity, percentage carved
	inline constexpr std::string_view usage_format = "{} => {}B / {}B ({:05.2f}%)";

	// The share of the block carved so far, in percent; 0 without a block, where there is nothing to share.
	[[nodiscard]] double usage_percent(std::uint64_t a_size, std::uint64_t a_capacity) noexcept;

	[[nodiscard]] std::string usage_line(std::string_view a_name, std::uint64_t a_size, std::uint64_t a_capacity);
} // namespace SKSE::detail
