/*
 * Turns a trampoline's used and total bytes into a percentage and a line of text.
 */
#include "SKSE/TrampolineStats.h"

#include <fmt/format.h>

namespace SKSE::detail
{
	double usage_percent(std::uint64_t a_size, std::uint64_t a_capacity) noexcept
	{
		// A trampoline without a block has capacity 0, and dividing would give NaN. Otherwise 50
		// of 200 gives 25.0.
		if (a_capacity == 0) {
			return 0.0;
		}
		return static_cast<double>(a_size) / static_cast<double>(a_capacity) * 100.0;
	}

	std::string usage_line(std::string_view a_name, std::uint64_t a_size, std::uint64_t a_capacity)
	{
		return fmt::format(usage_format, a_name, a_size, a_capacity, usage_percent(a_size, a_capacity));
	}
} // namespace SKSE::detail
