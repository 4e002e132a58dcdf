/*
 * Words a file's state for a report; the system's error is used only for a file that cannot be
 * read.
 */
#include "install/FileWords.h"

#include <fmt/format.h>

namespace tcmwd::check
{
	std::string file_fault(FileState a_state, const std::error_code& a_error)
	{
		switch (a_state) {
		case FileState::regular:
			return {};
		case FileState::missing:
			return "is not there";
		case FileState::dangling_link:
			return "is a link whose target is not there";
		case FileState::folder:
			return "is a folder, not a file";
		case FileState::not_a_file:
			return "is not a file (a FIFO, a device or a socket), and is not read";
		case FileState::unreadable:
			break;
		}
		// A state without a case of its own would also end here.
		return fmt::format("cannot be read: {}", system_words(a_error));
	}
} // namespace tcmwd::check
