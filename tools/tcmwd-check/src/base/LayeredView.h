#pragma once

// Several folders' views laid over one another, as a mod manager shows them in one folder: an entry
// of a higher layer hides every entry of the same name (in any letter case) below it, and each entry
// says which layer it comes from. The layers are the views of the folders themselves, each listed
// once and capped; the layered view holds no more than they do.

#include <string>
#include <vector>

#include "base/FolderView.h"

namespace tcmwd::check
{
	struct ViewLayer
	{
		const FolderView* view{nullptr};
		std::string source; // empty for the real folder
	};

	class LayeredView final : public FolderView
	{
	public:
		// a_layers highest first; they outlive the view.
		explicit LayeredView(std::vector<ViewLayer> a_layers);

		[[nodiscard]] const std::vector<ListedEntry>& entries() const noexcept override { return _entries; }
		[[nodiscard]] FolderState state() const noexcept override { return _state; }
		[[nodiscard]] const std::error_code& error() const noexcept override { return _error; }

	protected:
		[[nodiscard]] std::optional<ListedEntry> look_up(std::string_view a_name) const override;

	private:
		std::vector<ViewLayer> _layers;
		std::vector<ListedEntry> _entries;
		FolderState _state{FolderState::absent};
		std::error_code _error;
	};
} // namespace tcmwd::check
