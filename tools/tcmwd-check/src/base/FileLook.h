#pragma once

// One look at a file that another program writes: opened (a regular file only, with read, write
// and delete sharing on Windows: RegularFile), read where asked, and closed again, so that between
// looks nothing holds it and the writer may open, truncate, replace or delete it at any moment.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/RegularFile.h"

namespace tcmwd::check
{
	struct FileLook
	{
		FileState state{FileState::missing}; // regular: it was read
		std::uint64_t size{0};               // at the look
		std::string head;                    // its first bytes, up to the size asked
		std::string bytes;                   // from the offset asked, up to the size asked
	};

	// a_head: how many of the first bytes to read; a_from, a_most: where the rest begins and how much
	// of it at most. Nothing is read beyond the size the file had when it was opened.
	[[nodiscard]] FileLook look_at_file(const std::filesystem::path& a_path, std::size_t a_head, std::uint64_t a_from,
	                                    std::size_t a_most);
} // namespace tcmwd::check
