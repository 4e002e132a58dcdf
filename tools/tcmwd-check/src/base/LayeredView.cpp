/*
 * Merges the layers once, in the constructor, into one sorted list with one state, while look_up
 * goes back to the layers themselves. Both go from the highest layer down, so the first match wins
 * and carries its layer's source.
 */
#include "base/LayeredView.h"

#include <algorithm>

#include "base/Files.h"

namespace tcmwd::check
{
	LayeredView::LayeredView(std::vector<ViewLayer> a_layers) : _layers(std::move(a_layers))
	{
		for (const auto& layer : _layers) {
			const auto state = layer.view->state();
			if (state == FolderState::absent || state == FolderState::not_a_folder) {
				continue;
			}
			// The first folder that is there sets the state; after that it only gets worse:
			// listed, then cut_short yields cut_short, and unreadable overrides both and stays.
			if (_state == FolderState::absent || state == FolderState::unreadable ||
			    (state == FolderState::cut_short && _state == FolderState::listed)) {
				_state = state;
				if (state == FolderState::unreadable) {
					_error = layer.view->error();
				}
			}
			for (const auto& entry : layer.view->entries()) {
				const bool hidden = std::any_of(_entries.begin(), _entries.end(), [&](const ListedEntry& a_above) {
					return same_ignoring_case(a_above.name, entry.name);
				});
				if (!hidden) {
					auto shown = entry;
					shown.source = layer.source;
					_entries.push_back(std::move(shown));
				}
			}
		}
		// Sorted only after the merge, which relies on higher layers' entries coming first.
		std::sort(_entries.begin(), _entries.end(),
		          [](const ListedEntry& a_lhs, const ListedEntry& a_rhs) { return a_lhs.name < a_rhs.name; });
	}

	std::optional<ListedEntry> LayeredView::look_up(std::string_view a_name) const
	{
		for (const auto& layer : _layers) {
			if (auto found = layer.view->find(a_name)) {
				found->source = layer.source;
				return found;
			}
		}
		return std::nullopt;
	}
} // namespace tcmwd::check
