#include "REL/FileContents.h"

#include <fstream>
#include <new>
#include <system_error>

namespace REL
{
	FileContents read_whole_file(const std::filesystem::path& a_path) noexcept
	{
		FileContents contents;
		std::error_code error;
		// Some systems open a folder for reading; none can read it as a file.
		if (!std::filesystem::is_regular_file(a_path, error)) {
			return contents;
		}
		std::ifstream in{a_path, std::ios::binary | std::ios::ate};
		if (!in) {
			return contents;
		}

		contents.status = FileStatus::read_failed;
		const auto end = in.tellg();
		if (end < 0 || !in.seekg(0)) {
			return contents;
		}
		const auto size = static_cast<std::size_t>(end);
		try {
			contents.data = std::make_unique_for_overwrite<std::byte[]>(size);
		} catch (const std::bad_alloc&) {
			return contents;
		}
		in.read(reinterpret_cast<char*>(contents.data.get()), static_cast<std::streamsize>(size));
		if (in.bad()) {
			contents.data.reset();
			return contents;
		}
		// A short read is a file that became shorter since its size was taken: what was read is all there is.
		contents.size = static_cast<std::size_t>(in.gcount());
		contents.status = FileStatus::ok;
		return contents;
	}

	bool file_exists(const std::filesystem::path& a_path) noexcept
	{
		std::error_code error;
		return std::filesystem::exists(a_path, error);
	}
} // namespace REL
