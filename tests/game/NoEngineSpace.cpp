#include "EngineSpace.h"

namespace tcmwd::game
{
	std::span<std::byte> engine_space() noexcept
	{
		return {};
	}
} // namespace tcmwd::game
