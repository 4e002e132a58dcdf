/*
 * Opens a path for reading only if it is a regular file, and otherwise tells what stands there.
 * The open result is judged by fstat on the descriptor, a failed open by the name itself. Only a
 * regular file keeps its handle, and read_at works from that handle by offset, so reads share no
 * file position.
 */
#include "base/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tcmwd::check
{
	struct RegularFile::Handle
	{
		int descriptor{-1};

		~Handle()
		{
			if (descriptor >= 0) {
				::close(descriptor);
			}
		}
	};

	namespace
	{
		[[nodiscard]] FileState state_of(const struct stat& a_status) noexcept
		{
			if (S_ISREG(a_status.st_mode)) {
				return FileState::regular;
			}
			return S_ISDIR(a_status.st_mode) ? FileState::folder : FileState::not_a_file;
		}

		// Why a name could not be opened, told from what it is without opening it.
		[[nodiscard]] FileState state_without_opening(const char* a_path, int a_openError) noexcept
		{
			struct stat status
			{};
			if (::stat(a_path, &status) == 0) {
				const auto state = state_of(status);
				// The name is a regular file yet did not open, so the open was refused, for
				// instance for lack of permission.
				return state == FileState::regular ? FileState::unreadable : state;
			}
			// Kept before lstat, which may overwrite errno.
			const int statError = errno;
			// stat follows links and lstat does not: when only lstat succeeds, the link is there
			// and its target is out of reach. ENOENT means the target is gone; another error, such
			// as a loop of links, counts as unreadable.
			if (::lstat(a_path, &status) == 0 && S_ISLNK(status.st_mode)) {
				return statError == ENOENT ? FileState::dangling_link : FileState::unreadable;
			}
			return a_openError == ENOENT || a_openError == ENOTDIR ? FileState::missing : FileState::unreadable;
		}
	} // namespace

	// Defaulted here rather than in the class, because destroying a Handle needs its full
	// definition.
	RegularFile::RegularFile() noexcept = default;
	RegularFile::RegularFile(RegularFile&&) noexcept = default;
	RegularFile& RegularFile::operator=(RegularFile&&) noexcept = default;
	RegularFile::~RegularFile() = default;

	RegularFile RegularFile::open(const std::filesystem::path& a_path) noexcept
	{
		RegularFile file;
		const auto* path = a_path.c_str();
		// Without blocking: opening a FIFO for reading would wait for a writer. O_NOCTTY keeps a
		// terminal from becoming the checker's.
		const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if (descriptor < 0) {
			const int openError = errno;
			file._state = state_without_opening(path, openError);
			if (file._state == FileState::unreadable) {
				file._error = std::error_code{openError, std::generic_category()};
			}
			return file;
		}
		auto handle = std::make_unique<Handle>();
		handle->descriptor = descriptor;
		struct stat status
		{};
		if (::fstat(descriptor, &status) != 0) {
			file._state = FileState::unreadable;
			file._error = std::error_code{errno, std::generic_category()};
			return file;
		}
		file._state = state_of(status);
		// The local handle closes the descriptor on this return, so a folder or a pipe leaves only
		// its state behind.
		if (file._state != FileState::regular) {
			return file;
		}
		// Reads of a regular file never wait; the flag is cleared all the same, as no read needs it.
		const int flags = ::fcntl(descriptor, F_GETFL);
		if (flags >= 0) {
			static_cast<void>(::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK));
		}
		file._size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
		file._handle = std::move(handle);
		return file;
	}

	std::size_t RegularFile::read_at(std::uint64_t a_offset, std::span<std::byte> a_into) noexcept
	{
		if (!_handle) {
			return 0;
		}
		std::size_t done = 0;
		while (done < a_into.size()) {
			const auto at = a_offset + done;
			// The offset is handed on as a signed off_t; a larger one would turn negative.
			if (at > static_cast<std::uint64_t>(INT64_MAX)) {
				break;
			}
			const auto count =
			    ::pread(_handle->descriptor, a_into.data() + done, a_into.size() - done, static_cast<off_t>(at));
			if (count < 0) {
				if (errno == EINTR) {
					continue;
				}
				_error = std::error_code{errno, std::generic_category()};
				return 0;
			}
			// End of file: 4096 bytes asked at offset 6000 of a 10000-byte file give 4000. A short
			// count is no error.
			if (count == 0) {
				break;
			}
			done += static_cast<std::size_t>(count);
		}
		return done;
	}
} // namespace tcmwd::check
