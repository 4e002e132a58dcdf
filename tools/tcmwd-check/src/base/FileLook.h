#pragma once

// One look at a file that another program writes: opened, read where asked, and closed again, so
// that between looks nothing holds it. On Windows the file is opened with read, write and delete
// sharing, so that the writer may open, truncate, replace or delete it at any moment; only regular
// files are read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tcmwd::check
{
	enum class LookState : std::uint8_t
	{
		read,        // the file was read
		missing,     // there is no such file (or folder on the way)
		not_regular, // a folder, a device or a pipe: not read
		unreadable,  // it cannot be opened or read
	};

	struct FileLook
	{
		LookState state{LookState::missing};
		std::uint64_t size{0}; // at the look
		std::string head;      // its first bytes, up to the size asked
		std::string bytes;     // from the offset asked, up to the size asked
	};

	// a_head: how many of the first bytes to read; a_from, a_most: where the rest begins and how much
	// of it at most. Nothing is read beyond the size the file had when it was opened.
	[[nodiscard]] FileLook look_at_file(const std::filesystem::path& a_path, std::size_t a_head, std::uint64_t a_from,
	                                    std::size_t a_most);
} // namespace tcmwd::check
