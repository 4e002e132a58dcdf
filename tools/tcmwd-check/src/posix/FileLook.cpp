/*
 * Takes one look at a file that others may be writing: its size, its first bytes and a stretch
 * from a given offset. The descriptor is opened once and every later step uses it, so the kind,
 * size and bytes belong to the same file even if the name is replaced meanwhile.
 */
#include "base/FileLook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tcmwd::check
{
	namespace
	{
		// Up to a_size bytes from a_offset; fewer when the file is shorter by now.
		[[nodiscard]] bool read_at(int a_file, std::uint64_t a_offset, std::size_t a_size, std::string& a_out)
		{
			a_out.resize(a_size);
			std::size_t got = 0;
			while (got < a_size) {
				const auto n = ::pread(a_file, a_out.data() + got, a_size - got, static_cast<off_t>(a_offset + got));
				if (n < 0 && errno == EINTR) {
					continue;
				}
				if (n < 0) {
					return false;
				}
				if (n == 0) {
					break;
				}
				got += static_cast<std::size_t>(n);
			}
			a_out.resize(got);
			return true;
		}

		struct Closer
		{
			int file;
			~Closer() { ::close(file); }
		};
	} // namespace

	FileLook look_at_file(const std::filesystem::path& a_path, std::size_t a_head, std::uint64_t a_from,
	                      std::size_t a_most)
	{
		FileLook look;
		// Not blocking: a pipe put in the log's place must not stop the reader.
		const int file = ::open(a_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
		if (file < 0) {
			look.state = errno == ENOENT || errno == ENOTDIR ? LookState::missing : LookState::unreadable;
			return look;
		}
		// From here each return closes the descriptor.
		const Closer closer{file};
		struct stat status
		{};
		if (::fstat(file, &status) != 0) {
			look.state = LookState::unreadable;
			return look;
		}
		if (!S_ISREG(status.st_mode)) {
			look.state = LookState::not_regular;
			return look;
		}
		look.size = static_cast<std::uint64_t>(status.st_size);
		const auto head = static_cast<std::size_t>(std::min<std::uint64_t>(a_head, look.size));
		// With 1000 bytes in the file, a_from 900 and a_most 4096 give 100; a_from 1000 or more
		// gives 0, which keeps the subtraction from wrapping below zero.
		const auto rest =
		    a_from < look.size ? static_cast<std::size_t>(std::min<std::uint64_t>(a_most, look.size - a_from)) : 0;
		if (!read_at(file, 0, head, look.head) || !read_at(file, a_from, rest, look.bytes)) {
			look.state = LookState::unreadable;
			return look;
		}
		look.state = LookState::read;
		return look;
	}
} // namespace tcmwd::check
