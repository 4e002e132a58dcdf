/*
 * Supplies the file operations behind FileCalls with POSIX calls, turning errno into an error code
 * at each failure. A new file is created, written in one or more calls and then finished, which
 * syncs and closes it; the caller must check each result.
 */
#include "base/SystemFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tcmwd::check
{
	namespace
	{
		// Must be called right after the failing call, before another can change errno.
		[[nodiscard]] std::error_code last_error() noexcept
		{
			return {errno, std::generic_category()};
		}

		// Owns one descriptor and closes it once, either through close(), which reports the error,
		// or in the destructor, which drops it.
		class Descriptor
		{
		public:
			explicit Descriptor(int a_fd) noexcept : _fd(a_fd) {}
			~Descriptor()
			{
				if (_fd >= 0) {
					::close(_fd);
				}
			}
			Descriptor(const Descriptor&) = delete;
			Descriptor& operator=(const Descriptor&) = delete;
			[[nodiscard]] int get() const noexcept { return _fd; }
			// Closes it, with the error a close can bring (a network folder's full disk).
			[[nodiscard]] std::error_code close() noexcept
			{
				const int fd = _fd;
				// Forgotten before the close, even a failing one: the number may be reused at
				// once, and a second close would hit another file.
				_fd = -1;
				return ::close(fd) == 0 ? std::error_code{} : last_error();
			}

		private:
			int _fd;
		};

		class PosixNewFile final : public NewFile
		{
		public:
			explicit PosixNewFile(int a_fd) : _fd(a_fd) {}

			std::error_code write(std::string_view a_bytes) override
			{
				while (!a_bytes.empty()) {
					const auto written = ::write(_fd.get(), a_bytes.data(), a_bytes.size());
					if (written < 0) {
						if (errno == EINTR) {
							continue;
						}
						return last_error();
					}
					// A write may take fewer bytes than asked: if 4 of 10 go out, the loop goes on
					// with the remaining 6.
					a_bytes.remove_prefix(static_cast<std::size_t>(written));
				}
				return {};
			}

			std::error_code finish() override
			{
				// EINVAL means that this kind of file cannot be synced, which is no lost data; the
				// close still has to succeed.
				if (::fsync(_fd.get()) != 0 && errno != EINVAL) {
					// Read before the close, which may set errno anew.
					const auto error = last_error();
					static_cast<void>(_fd.close());
					return error;
				}
				return _fd.close();
			}

		private:
			Descriptor _fd;
		};

		class PosixFileCalls final : public FileCalls
		{
		public:
			std::unique_ptr<NewFile> create(const std::filesystem::path& a_path, std::error_code& a_error) override
			{
				constexpr mode_t everyone_may_read = 0666; // less what the umask takes away
				// O_EXCL makes the call fail with EEXIST when the name is taken, even by a link,
				// so nothing existing is overwritten.
				const int fd = ::open(a_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
				                      everyone_may_read);
				if (fd < 0) {
					a_error = last_error();
					return nullptr;
				}
				a_error.clear();
				return std::make_unique<PosixNewFile>(fd);
			}

			std::error_code remove(const std::filesystem::path& a_path) override
			{
				// A file already gone counts as removed.
				if (::unlink(a_path.c_str()) == 0 || errno == ENOENT) {
					return {};
				}
				return last_error();
			}

			std::error_code rename_over(const std::filesystem::path& a_from, const std::filesystem::path& a_to) override
			{
				return ::rename(a_from.c_str(), a_to.c_str()) == 0 ? std::error_code{} : last_error();
			}

			// A rename is refused for good or not at all.
			bool is_momentary(std::error_code) const override { return false; }

			void pause() override {}
		};
	} // namespace

	// Device and inode together name a file, so two paths to it, through links or not, compare
	// equal. stat follows links; a path it cannot reach has no identity.
	std::optional<FileIdentity> file_identity(const std::filesystem::path& a_path)
	{
		struct stat info
		{};
		if (::stat(a_path.c_str(), &info) != 0) {
			return std::nullopt;
		}
		return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
	}

	FileCalls& system_file_calls()
	{
		static PosixFileCalls calls;
		return calls;
	}
} // namespace tcmwd::check
