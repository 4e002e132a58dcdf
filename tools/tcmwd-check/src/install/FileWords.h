#pragma once

// What keeps a file of the game from being read, in the words that follow its name.

#include <string>
#include <system_error>

#include "base/RegularFile.h"

namespace tcmwd::check
{
	// "is a folder, not a file" and the like; empty for a regular file.
	[[nodiscard]] std::string file_fault(FileState a_state, const std::error_code& a_error);
} // namespace tcmwd::check
