/*
 * Words system errors for use within a sentence, and reads the first bytes of a file through
 * RegularFile, turning each state that prevents reading into an error code.
 */
#include "base/SystemFiles.h"

#include <vector>

#include "base/RegularFile.h"

namespace tcmwd::check
{
	std::string system_words(std::error_code a_error)
	{
		auto words = error_words(a_error);
		// "Permission denied" goes on after a colon; an upper-case word ("UNC") keeps its case.
		if (words.size() >= 2 && words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z')) {
			words[0] = static_cast<char>(words[0] - 'A' + 'a');
		}
		return words;
	}

	FileStart read_file_start(const std::filesystem::path& a_path, std::size_t a_limit)
	{
		FileStart start;
		auto file = RegularFile::open(a_path);
		switch (file.state()) {
		case FileState::regular:
			break;
		case FileState::missing:
		// A link to nothing is reported like a missing file; neither clears the regular flag, as a
		// folder or a device does.
		case FileState::dangling_link:
			start.error = std::make_error_code(std::errc::no_such_file_or_directory);
			return start;
		case FileState::folder:
			start.regular = false;
			start.error = std::make_error_code(std::errc::is_a_directory);
			return start;
		case FileState::not_a_file:
			start.regular = false;
			start.error = std::make_error_code(std::errc::invalid_argument);
			return start;
		case FileState::unreadable:
			start.error = file.error();
			return start;
		}
		// The buffer takes a_limit bytes whatever the file's size, so the limit is also the memory
		// used.
		std::vector<std::byte> bytes(a_limit);
		const auto got = file.read_at(0, bytes);
		// Zero bytes without an error is an empty file, which is returned as a success with no
		// bytes.
		if (got == 0 && file.error()) {
			start.error = file.error();
			return start;
		}
		// Only the bytes read are kept: a 10-byte file under a limit of 4096 gives 10.
		start.bytes.assign(reinterpret_cast<const char*>(bytes.data()), got);
		return start;
	}
} // namespace tcmwd::check
