#pragma once

// Counts the bytes that operator new hands out, so that a benchmark can tell how much memory a
// load needs beside its table. Linked only into the programs that measure memory: it replaces
// operator new there.

#include <cstddef>

namespace tcmwd::bench
{
	// Bytes allocated and not yet freed.
	[[nodiscard]] std::size_t allocated_now() noexcept;

	// Starts a new watch: the peak becomes what is allocated now.
	void reset_allocation_peak() noexcept;

	// The most that was allocated at once since the last reset.
	[[nodiscard]] std::size_t allocation_peak() noexcept;
} // namespace tcmwd::bench
