/*
 * Reads a file into one buffer sized from fstat, looping because a single read may return fewer
 * bytes than asked. The ok flag turns true only at the end, so each earlier return reports
 * failure; an empty file skips the loop and succeeds.
 */
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tcmwd::bench
{
	namespace
	{
		class Descriptor
		{
		public:
			explicit Descriptor(int a_fd) noexcept : _fd(a_fd) {}
			Descriptor(const Descriptor&) = delete;
			Descriptor& operator=(const Descriptor&) = delete;
			~Descriptor()
			{
				if (_fd >= 0) {
					::close(_fd);
				}
			}
			[[nodiscard]] int get() const noexcept { return _fd; }

		private:
			int _fd;
		};
	} // namespace

	WholeFile read_whole_file(const std::filesystem::path& a_path)
	{
		WholeFile file;
		const Descriptor fd{::open(a_path.c_str(), O_RDONLY | O_CLOEXEC)};
		struct stat status
		{};
		if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || status.st_size < 0) {
			return file;
		}
		file.size = static_cast<std::size_t>(status.st_size);
		file.data = std::make_unique_for_overwrite<std::byte[]>(file.size);
		std::size_t done = 0;
		while (done < file.size) {
			const auto got = ::read(fd.get(), file.data.get() + done, file.size - done);
			if (got < 0) {
				return file;
			}
			// The file ended before the size fstat gave; shrinking size keeps the unfilled tail
			// out of bytes().
			if (got == 0) {
				file.size = done;
				break;
			}
			done += static_cast<std::size_t>(got);
		}
		file.ok = true;
		return file;
	}
} // namespace tcmwd::bench
