/*
 * Puts file creation, writing, deletion, replacement and identity onto the Win32 API. Failures
 * come back as std::error_code values in the system category, and is_momentary depends on that
 * when it reads the number as a Win32 error. A file from create takes its bytes through write, and
 * finish must come last, since it alone flushes and reports whether closing worked; destroying the
 * object only closes the handle.
 */
#include "base/SystemFiles.h"

#include <windows.h>

#include <algorithm>

namespace tcmwd::check
{
	namespace
	{
		// Between two tries of a rename refused because a scanner or a browser holds the file.
		constexpr DWORD momentary_pause_ms = 100;

		// Must run straight after the failed call, because another API call on the thread may
		// replace the stored error.
		[[nodiscard]] std::error_code last_error() noexcept
		{
			return {static_cast<int>(GetLastError()), std::system_category()};
		}

		class Handle
		{
		public:
			explicit Handle(HANDLE a_handle) noexcept : _handle(a_handle) {}
			~Handle()
			{
				if (valid()) {
					CloseHandle(_handle);
				}
			}
			Handle(const Handle&) = delete;
			Handle& operator=(const Handle&) = delete;
			[[nodiscard]] bool valid() const noexcept { return _handle != INVALID_HANDLE_VALUE && _handle != nullptr; }
			[[nodiscard]] HANDLE get() const noexcept { return _handle; }
			[[nodiscard]] std::error_code close() noexcept
			{
				const HANDLE handle = _handle;
				// Cleared before the close, so the destructor finds no valid handle and does not
				// close the same value twice, even when CloseHandle fails.
				_handle = INVALID_HANDLE_VALUE;
				return CloseHandle(handle) ? std::error_code{} : last_error();
			}

		private:
			HANDLE _handle;
		};

		class WindowsNewFile final : public NewFile
		{
		public:
			explicit WindowsNewFile(HANDLE a_handle) : _handle(a_handle) {}

			std::error_code write(std::string_view a_bytes) override
			{
				// WriteFile counts in 32 bits, so a larger buffer goes out in pieces of at most 1
				// GiB.
				constexpr std::size_t piece = std::size_t{1} << 30;
				while (!a_bytes.empty()) {
					DWORD written = 0;
					const auto size = static_cast<DWORD>(std::min(a_bytes.size(), piece));
					if (!WriteFile(_handle.get(), a_bytes.data(), size, &written, nullptr)) {
						return last_error();
					}
					// Advances by what was really written, so a short write goes on from where it
					// stopped.
					a_bytes.remove_prefix(written);
				}
				return {};
			}

			std::error_code finish() override
			{
				if (!FlushFileBuffers(_handle.get())) {
					// Read before the close, which could replace the error that matters.
					const auto error = last_error();
					static_cast<void>(_handle.close());
					return error;
				}
				return _handle.close();
			}

		private:
			Handle _handle;
		};

		class WindowsFileCalls final : public FileCalls
		{
		public:
			std::unique_ptr<NewFile> create(const std::filesystem::path& a_path, std::error_code& a_error) override
			{
				// CREATE_NEW opens nothing that is there, a link included.
				const HANDLE handle = CreateFileW(a_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
				                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
				if (handle == INVALID_HANDLE_VALUE) {
					a_error = last_error();
					return nullptr;
				}
				a_error.clear();
				return std::make_unique<WindowsNewFile>(handle);
			}

			std::error_code remove(const std::filesystem::path& a_path) override
			{
				if (DeleteFileW(a_path.c_str())) {
					return {};
				}
				const auto error = GetLastError();
				// A file that is already gone counts as removed.
				return error == ERROR_FILE_NOT_FOUND ? std::error_code{} : last_error();
			}

			std::error_code rename_over(const std::filesystem::path& a_from, const std::filesystem::path& a_to) override
			{
				return MoveFileExW(a_from.c_str(), a_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
				           ? std::error_code{}
				           : last_error();
			}

			bool is_momentary(std::error_code a_error) const override
			{
				// The same number means something else in another category, so only system errors
				// are compared.
				if (a_error.category() != std::system_category()) {
					return false;
				}
				const auto code = static_cast<DWORD>(a_error.value());
				return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
			}

			void pause() override { Sleep(momentary_pause_ms); }
		};
	} // namespace

	// Backup semantics let this open a folder too. Links are followed, so a link and its target
	// give the same identity.
	std::optional<FileIdentity> file_identity(const std::filesystem::path& a_path)
	{
		// Attributes alone: a file that another program holds open without sharing still answers.
		const Handle handle{CreateFileW(a_path.c_str(), FILE_READ_ATTRIBUTES,
		                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
		                                FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
		BY_HANDLE_FILE_INFORMATION info{};
		if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) {
			return std::nullopt;
		}
		// Joins the two halves of the index: high 1 and low 2 give 0x100000002.
		return FileIdentity{info.dwVolumeSerialNumber,
		                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
	}

	FileCalls& system_file_calls()
	{
		static WindowsFileCalls calls;
		return calls;
	}
} // namespace tcmwd::check
