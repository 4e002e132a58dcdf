#pragma once

// The entries of one real folder, read once and at most entries_looked_at of them: a modded game's
// Data folder can hold thousands of entries, and the checker looks into it by name, never through it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/FolderView.h"

namespace tcmwd::check
{
	// A folder the game reads holds a few dozen entries where it matters; more are not looked at.
	inline constexpr std::size_t entries_looked_at = 4096;

	class FolderListing final : public FolderView
	{
	public:
		// Absent when a_folder is.
		explicit FolderListing(const std::optional<std::filesystem::path>& a_folder,
		                       std::size_t a_limit = entries_looked_at);

		[[nodiscard]] const std::vector<ListedEntry>& entries() const noexcept override { return _entries; }
		[[nodiscard]] FolderState state() const noexcept override { return _state; }
		[[nodiscard]] const std::error_code& error() const noexcept override { return _error; }

	protected:
		[[nodiscard]] std::optional<ListedEntry> look_up(std::string_view a_name) const override;

	private:
		std::optional<std::filesystem::path> _folder;
		std::vector<ListedEntry> _entries;
		FolderState _state{FolderState::absent};
		std::error_code _error;
	};
} // namespace tcmwd::check
