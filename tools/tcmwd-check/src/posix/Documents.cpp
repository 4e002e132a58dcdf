#include "Documents.h"

namespace tcmwd::check
{
	// The game runs under Proton here: its Documents folder lies in the game's prefix, which the
	// check names apart.
	std::optional<std::filesystem::path> documents_folder()
	{
		return std::nullopt;
	}
} // namespace tcmwd::check
