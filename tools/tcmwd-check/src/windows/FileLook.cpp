/*
 * Takes one look at a file that may be changing: its size, its first bytes and a stretch from a
 * given offset. One handle serves the type check, the size and both reads, so they concern the
 * same file whatever happens to its name. The size is a snapshot, and a file that shrinks
 * afterwards yields fewer bytes rather than an error.
 */
#include "base/FileLook.h"

#include <windows.h>

#include <algorithm>

namespace tcmwd::check
{
	namespace
	{
		// Up to a_size bytes from a_offset; fewer when the file is shorter by now.
		[[nodiscard]] bool read_at(HANDLE a_file, std::uint64_t a_offset, std::size_t a_size, std::string& a_out)
		{
			a_out.resize(a_size);
			std::size_t got = 0;
			while (got < a_size) {
				OVERLAPPED at{};
				const auto offset = a_offset + got;
				// The 64-bit offset is split in two: 0x100000010 becomes Offset 0x10 and
				// OffsetHigh 1. Giving it with each read leaves no file position to keep.
				at.Offset = static_cast<DWORD>(offset);
				at.OffsetHigh = static_cast<DWORD>(offset >> 32);
				// ReadFile counts in a DWORD, so a request is cut to 1 GiB and the loop fetches
				// the rest.
				const auto want = static_cast<DWORD>(std::min<std::size_t>(a_size - got, DWORD{1} << 30));
				DWORD n = 0;
				if (!ReadFile(a_file, a_out.data() + got, want, &n, &at)) {
					// With an offset given, a read at or past the end fails with this error
					// instead of returning zero bytes.
					if (GetLastError() == ERROR_HANDLE_EOF) {
						break;
					}
					return false;
				}
				if (n == 0) {
					break;
				}
				got += n;
			}
			a_out.resize(got);
			return true;
		}

		struct Closer
		{
			HANDLE file;
			~Closer() { CloseHandle(file); }
		};
	} // namespace

	FileLook look_at_file(const std::filesystem::path& a_path, std::size_t a_head, std::uint64_t a_from,
	                      std::size_t a_most)
	{
		FileLook look;
		// The plugin's log sink opens, truncates and writes the file at any moment, and the game's
		// next start may delete or replace it: every kind of sharing is granted to it.
		const auto file =
		    CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
		                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (file == INVALID_HANDLE_VALUE) {
			const auto error = GetLastError();
			// CreateFileW refuses a folder with "access denied" unless asked for backup semantics,
			// so that error needs a second look to tell a folder from a locked file.
			look.state = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LookState::missing
			             : error == ERROR_ACCESS_DENIED && std::filesystem::is_directory(a_path)
			                 ? LookState::not_regular
			                 : LookState::unreadable;
			return look;
		}
		const Closer closer{file};
		BY_HANDLE_FILE_INFORMATION info{};
		if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
		    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
			look.state = LookState::not_regular;
			return look;
		}
		LARGE_INTEGER size{};
		if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
			look.state = LookState::unreadable;
			return look;
		}
		look.size = static_cast<std::uint64_t>(size.QuadPart);
		const auto head = static_cast<std::size_t>(std::min<std::uint64_t>(a_head, look.size));
		// For a 1000-byte file, a_from 900 and a_most 4096 leave 100 bytes; from 1000 on it is 0,
		// and the unsigned subtraction is not reached.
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
