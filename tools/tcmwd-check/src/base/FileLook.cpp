/*
 * Opens a file, notes its size and reads two ranges limited by that size: the head from offset 0
 * and the rest from the caller's offset. The result carries the open state, changed to unreadable
 * when a read fails.
 */
#include "base/FileLook.h"

#include <algorithm>
#include <span>

namespace tcmwd::check
{
	namespace
	{
		// Up to a_size bytes from a_offset; fewer when the file is shorter by now.
		[[nodiscard]] bool read_at(RegularFile& a_file, std::uint64_t a_offset, std::size_t a_size, std::string& a_out)
		{
			// Sized in full first, then cut to what arrived; a read may return less than asked,
			// hence the loop.
			a_out.resize(a_size);
			std::size_t got = 0;
			while (got < a_size) {
				const auto n =
				    a_file.read_at(a_offset + got, std::as_writable_bytes(std::span{a_out.data() + got, a_size - got}));
				if (n == 0) {
					if (a_file.error()) {
						return false;
					}
					break;
				}
				got += n;
			}
			a_out.resize(got);
			return true;
		}
	} // namespace

	FileLook look_at_file(const std::filesystem::path& a_path, std::size_t a_head, std::uint64_t a_from,
	                      std::size_t a_most)
	{
		FileLook look;
		auto file = RegularFile::open(a_path);
		look.state = file.state();
		if (!file.is_open()) {
			return look;
		}
		look.size = file.size();
		const auto head = static_cast<std::size_t>(std::min<std::uint64_t>(a_head, look.size));
		// With size 100, a_from 90 and a_most 64 this is 10; the comparison keeps the unsigned
		// subtraction from wrapping when a_from lies past the end.
		const auto rest =
		    a_from < look.size ? static_cast<std::size_t>(std::min<std::uint64_t>(a_most, look.size - a_from)) : 0;
		if (!read_at(file, 0, head, look.head) || !read_at(file, a_from, rest, look.bytes)) {
			// The texts may be partly filled now, so state must be consulted before them.
			look.state = FileState::unreadable;
		}
		return look;
	}
} // namespace tcmwd::check
