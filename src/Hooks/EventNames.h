#pragma once

// The event-name table of a behaviour graph, read without ever indexing outside it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "RE/hkStringPtr.h"

namespace RE
{
	struct hkbBehaviorGraphData;
}

namespace Hooks
{
	// The event id of a trigger that fires no event, and the answer of a lookup that found none.
	inline constexpr std::int32_t kNoEvent = -1;

	// The engine's event-id map keeps external ids shifted by one.
	[[nodiscard]] constexpr std::int32_t EventIdMapKey(std::int32_t a_externalId) noexcept
	{
		return static_cast<std::int32_t>(static_cast<std::uint32_t>(a_externalId) + 1);
	}

	class EventNames
	{
	public:
		// Empty when the graph data, its string data or the table's storage is missing.
		explicit EventNames(const RE::hkbBehaviorGraphData* a_data) noexcept;

		[[nodiscard]] std::int32_t size() const noexcept { return static_cast<std::int32_t>(_names.size()); }
		[[nodiscard]] bool empty() const noexcept { return _names.empty(); }
		[[nodiscard]] bool contains(std::int32_t a_id) const noexcept { return a_id >= 0 && a_id < size(); }

		// The name of an internal id; absent for an id outside the table. A name without text is empty.
		[[nodiscard]] std::optional<std::string_view> find(std::int32_t a_id) const noexcept;

	private:
		std::span<const RE::hkStringPtr> _names;
	};
} // namespace Hooks
