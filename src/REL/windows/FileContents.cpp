/*
 * Reads a whole file into one heap buffer through the Win32 API and reports how far it got. The
 * status is moved forward before each stage, so an early return already carries the right failure,
 * and data and size are only meaningful once it is ok.
 */
#include "FileContents.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace REL::detail
{
	namespace
	{
		// ReadFile takes a 32-bit count; larger files are read in pieces of this size.
		constexpr std::size_t largest_read = std::size_t{1} << 30;

		// Closes the handle on every way out of the reader; copying is deleted because two owners
		// would close it twice.
		class handle_t
		{
		public:
			explicit handle_t(HANDLE a_handle) noexcept : _handle(a_handle) {}
			handle_t(const handle_t&) = delete;
			handle_t& operator=(const handle_t&) = delete;
			~handle_t()
			{
				if (_handle != INVALID_HANDLE_VALUE) {
					::CloseHandle(_handle);
				}
			}
			[[nodiscard]] HANDLE get() const noexcept { return _handle; }

		private:
			HANDLE _handle;
		};
	} // namespace

	FileContents read_whole_file(std::wstring_view a_filename)
	{
		FileContents contents;
		// CreateFileW needs a terminated string, which a view does not promise.
		const std::wstring name{a_filename};
		const handle_t file{::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
		                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
		if (file.get() == INVALID_HANDLE_VALUE) {
			return contents;
		}

		contents.status = FileStatus::read_failed;
		LARGE_INTEGER size{};
		if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
			return contents;
		}
		contents.size = static_cast<std::size_t>(size.QuadPart);
		contents.data = std::make_unique_for_overwrite<std::byte[]>(contents.size);

		std::size_t done = 0;
		while (done < contents.size) {
			// A 2.5 GiB file is asked for as 1, 1 and 0.5 GiB; a short read just leads to another
			// round, since done advances by got.
			const auto wanted = static_cast<DWORD>(std::min(contents.size - done, largest_read));
			DWORD got = 0;
			if (!::ReadFile(file.get(), contents.data.get() + done, wanted, &got, nullptr)) {
				return contents;
			}
			if (got == 0) {
				// The file became shorter since its size was taken: what was read is all there is.
				contents.size = done;
				break;
			}
			done += got;
		}
		contents.status = FileStatus::ok;
		return contents;
	}

	bool file_exists(std::wstring_view a_filename)
	{
		const std::wstring name{a_filename};
		return ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
	}
} // namespace REL::detail
