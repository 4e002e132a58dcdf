/*
 * Opens a path for reading if it leads to a file on a disk, and otherwise records what stands in
 * the way. A failed open is explained from the name's attributes, a successful one is checked
 * through the handle. Only a regular file keeps its handle and size; read_at then reads at
 * explicit offsets and stores a failure in the object.
 */
#include "base/RegularFile.h"

#include <windows.h>

#include <algorithm>

namespace tcmwd::check
{
	// Owns the system handle; INVALID_HANDLE_VALUE marks that there is none to close.
	struct RegularFile::Handle
	{
		HANDLE file{INVALID_HANDLE_VALUE};

		~Handle()
		{
			if (file != INVALID_HANDLE_VALUE) {
				::CloseHandle(file);
			}
		}
	};

	namespace
	{
		[[nodiscard]] std::error_code last_error() noexcept
		{
			// Must follow the failing call directly, as a later call may replace the thread's last
			// error.
			return std::error_code{static_cast<int>(::GetLastError()), std::system_category()};
		}

		// Why a name could not be opened, told from its attributes: the name's own (a link's) and,
		// through it, its target's.
		[[nodiscard]] FileState state_without_opening(const wchar_t* a_path, DWORD a_openError) noexcept
		{
			const auto own = ::GetFileAttributesW(a_path);
			if (own == INVALID_FILE_ATTRIBUTES) {
				return a_openError == ERROR_FILE_NOT_FOUND || a_openError == ERROR_PATH_NOT_FOUND
				           ? FileState::missing
				           : FileState::unreadable;
			}
			// The link itself has attributes, yet opening it found nothing: its target is gone.
			// This is asked before the folder test, because a link to a folder carries the
			// directory attribute too.
			if ((own & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
			    (a_openError == ERROR_FILE_NOT_FOUND || a_openError == ERROR_PATH_NOT_FOUND)) {
				return FileState::dangling_link;
			}
			// CreateFileW does not open a folder without backup semantics, so folders end up here
			// and not among the opened handles.
			if ((own & FILE_ATTRIBUTE_DIRECTORY) != 0) {
				return FileState::folder;
			}
			return FileState::unreadable;
		}
	} // namespace

	RegularFile::RegularFile() noexcept = default;
	RegularFile::RegularFile(RegularFile&&) noexcept = default;
	RegularFile& RegularFile::operator=(RegularFile&&) noexcept = default;
	RegularFile::~RegularFile() = default;

	RegularFile RegularFile::open(const std::filesystem::path& a_path) noexcept
	{
		RegularFile file;
		const auto* path = a_path.c_str();
		// Granting all three kinds of sharing lets the open succeed while another program has the
		// file open for writing, and does not stop others from renaming or deleting it.
		const auto opened = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
		                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (opened == INVALID_HANDLE_VALUE) {
			// Saved first, since asking for the attributes may change the last error.
			const auto openError = ::GetLastError();
			file._state = state_without_opening(path, openError);
			if (file._state == FileState::unreadable) {
				file._error = std::error_code{static_cast<int>(openError), std::system_category()};
			}
			return file;
		}
		std::unique_ptr<Handle> handle;
		// The function is noexcept, so a failed allocation must be caught here; nothing owns the
		// opened handle yet, hence the close by hand.
		try {
			handle = std::make_unique<Handle>();
		} catch (...) {
			::CloseHandle(opened);
			file._state = FileState::unreadable;
			file._error = std::make_error_code(std::errc::not_enough_memory);
			return file;
		}
		// From now on an early return closes the file through the local handle.
		handle->file = opened;
		// A console, a pipe or a device opens too; only a file on a disk is read.
		if (::GetFileType(opened) != FILE_TYPE_DISK) {
			file._state = FileState::not_a_file;
			return file;
		}
		LARGE_INTEGER size{};
		if (!::GetFileSizeEx(opened, &size)) {
			file._state = FileState::unreadable;
			file._error = last_error();
			return file;
		}
		file._state = FileState::regular;
		file._size = size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart) : 0;
		file._handle = std::move(handle);
		return file;
	}

	std::size_t RegularFile::read_at(std::uint64_t a_offset, std::span<std::byte> a_into) noexcept
	{
		// Only a file opened as regular has a handle; any other reads as 0 bytes.
		if (!_handle) {
			return 0;
		}
		constexpr std::size_t most_per_call = 1u << 30;
		std::size_t done = 0;
		while (done < a_into.size()) {
			const auto at = a_offset + done;
			OVERLAPPED place{};
			// The offset's low and high halves: 5 GiB, 0x140000000, becomes 0x40000000 and 1.
			place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
			place.OffsetHigh = static_cast<DWORD>(at >> 32);
			// ReadFile takes a DWORD count, so a larger span is filled in steps of at most 1 GiB.
			const auto want = static_cast<DWORD>(std::min(a_into.size() - done, most_per_call));
			DWORD count = 0;
			if (!::ReadFile(_handle->file, a_into.data() + done, want, &count, &place)) {
				// The end of the file is no failure: the bytes read so far are returned.
				if (::GetLastError() == ERROR_HANDLE_EOF) {
					break;
				}
				_error = last_error();
				// A real failure drops what was already read; the stored error tells this 0 from
				// the end of the file.
				return 0;
			}
			if (count == 0) {
				break;
			}
			done += count;
		}
		return done;
	}
} // namespace tcmwd::check
