#pragma once

// The synchronized clip whose activation report the plugin's tests and the checker's read alike:
// a prefixed trigger with a payload and a plain one, an original trigger, binding triggers with an
// invalid external id. What differs between their uses is a parameter.

#include <cstdint>
#include <optional>
#include <string>

#include "SimClipRecords.h"

namespace tcmwd::sim::activation
{
	// The graph's event names, by their index.
	enum Name : std::int32_t
	{
		NPCAttack,
		Attack,
		Jump,
	};
	inline constexpr std::uint32_t kAttackExternal = 10;
	inline constexpr std::uint32_t kJumpExternal = 11;
	inline constexpr std::int32_t kUnmappedExternal = 99;

	struct Options
	{
		std::optional<std::string> originalPayload; // the original trigger's
		bool unmappedBinding{false};                // a last binding trigger whose external id maps to no event
	};

	[[nodiscard]] ClipRecordsLayout ReportLayout(const Options& a_options = {});
} // namespace tcmwd::sim::activation
