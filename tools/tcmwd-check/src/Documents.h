#pragma once

// The user's Documents folder, under which the game keeps its "My Games" folder.

#include <filesystem>
#include <optional>

namespace tcmwd::check
{
	// Empty where the system has none for this user (and on systems where the game does not run
	// itself: there it runs in a compatibility prefix of its own).
	[[nodiscard]] std::optional<std::filesystem::path> documents_folder();
} // namespace tcmwd::check
