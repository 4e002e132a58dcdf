/*
 * Looks into the graph's own name table without copying it, so an EventNames must not outlive the
 * graph data.
 */
#include "Hooks/EventNames.h"

#include "RE/hkbBehaviorGraph.h"

namespace Hooks
{
	EventNames::EventNames(const RE::hkbBehaviorGraphData* a_data) noexcept
	{
		if (a_data != nullptr && a_data->stringData != nullptr) {
			_names = a_data->stringData->eventNames.items();
		}
	}

	std::optional<std::string_view> EventNames::find(std::int32_t a_id) const noexcept
	{
		if (!contains(a_id)) {
			return std::nullopt;
		}
		// contains() has already refused negative ids, which this cast would turn into huge
		// indexes.
		return _names[static_cast<std::size_t>(a_id)].view();
	}
} // namespace Hooks
