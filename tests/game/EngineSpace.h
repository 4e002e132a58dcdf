#pragma once

#include <cstddef>
#include <span>

namespace tcmwd::game
{
	// The part of this executable's .text section that holds the simulated engine's code and
	// objects at the offsets its address library gives; empty in the small variants.
	[[nodiscard]] std::span<std::byte> engine_space() noexcept;
} // namespace tcmwd::game
