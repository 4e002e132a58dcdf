#pragma once

// What keeps a file the check reads from being read, in the words that follow its name in a line.

#include <string>
#include <system_error>

#include "base/RegularFile.h"

namespace tcmwd::check
{
	// "is a folder, not a file", "cannot be read: permission denied"; empty for a regular file.
	[[nodiscard]] std::string file_fault(FileState a_state, const std::error_code& a_error);
} // namespace tcmwd::check
