#pragma once

#include <cstddef>
#include <cstdint>

#include "RE/hkbCharacter.h"

namespace RE
{
	struct BSAnimationProjectData;

	// The engine's animation graph; a context's character is the one embedded here.
	struct BSAnimationGraph
	{
		std::uint8_t pad00[0xC0];
		hkbCharacter character;
		std::uint8_t pad130[0xD0];
		BSAnimationProjectData* projectData;
	};
	static_assert(offsetof(BSAnimationGraph, character) == 0xC0);
	static_assert(offsetof(BSAnimationGraph, projectData) == 0x200);
	static_assert(offsetof(BSAnimationGraph, projectData) - offsetof(BSAnimationGraph, character) == 0x140);

	// The project data of the graph that embeds a_character.
	[[nodiscard]] inline BSAnimationProjectData* project_data_of(const hkbCharacter& a_character) noexcept
	{
		const auto* graph = reinterpret_cast<const BSAnimationGraph*>(reinterpret_cast<const std::byte*>(&a_character) -
		                                                              offsetof(BSAnimationGraph, character));
		return graph->projectData;
	}
} // namespace RE
