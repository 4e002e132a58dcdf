#include "EngineSpace.h"

#include <cstdint>

namespace
{
	// Reaches past the highest engine offset any of the real address libraries gives (AE's memory
	// router index lies near 0x31B1500), far above the program's own code at the start of .text.
	constexpr std::size_t engine_space_size = 0x3300000;

	// Placed after the program's own code inside .text; initialised so that it is part of the image.
	__attribute__((section(".text$zz_engine"), aligned(4096), used)) std::uint8_t space[engine_space_size] = {0xCC};
} // namespace

namespace tcmwd::game
{
	std::span<std::byte> engine_space() noexcept
	{
		return {reinterpret_cast<std::byte*>(space), engine_space_size};
	}
} // namespace tcmwd::game
