#include "EngineSpace.h"

#include <cstdint>

#include "GameFolder.h"

namespace
{
	// Reaches past the highest engine offset any of the real address libraries gives (AE's memory
	// router index lies near 0x31B1500), far above the program's own code at the start of .text.
	constexpr std::size_t engine_space_size = 0x3300000;

	// Placed after the program's own code inside .text; initialised so that it is part of the image.
	__attribute__((section(".text$zz_engine"), aligned(4096), used)) std::uint8_t space[engine_space_size] = {0xCC};

	// What the build writes into the file at the places the plugin patches; kept for it to find.
	[[gnu::used]] const tcmwd::game::PlantTable plant_table = tcmwd::game::planted_code;
} // namespace

namespace tcmwd::game
{
	std::span<std::byte> engine_space() noexcept
	{
		return {reinterpret_cast<std::byte*>(space), engine_space_size};
	}
} // namespace tcmwd::game
