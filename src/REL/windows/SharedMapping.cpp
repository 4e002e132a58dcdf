/*
 * Opens a named block of shared memory and keeps its handle and its read-write view together. Both
 * opening functions call close first, so one object can be used again for another name.
 */
#include "REL/SharedMapping.h"

#include <windows.h>

namespace REL
{
	namespace
	{
		constexpr DWORD view_access = FILE_MAP_READ | FILE_MAP_WRITE;
		constexpr unsigned high_half_shift = 32;
	} // namespace

	bool SharedMapping::open_existing(const std::wstring& a_name, std::uint64_t a_size) noexcept
	{
		close();
		_handle = ::OpenFileMappingW(view_access, FALSE, a_name.c_str());
		if (!_handle) {
			return false;
		}
		_view = ::MapViewOfFile(_handle, view_access, 0, 0, static_cast<SIZE_T>(a_size));
		if (!_view) {
			close();
			return false;
		}
		return true;
	}

	bool SharedMapping::open_or_create(const std::wstring& a_name, std::uint64_t a_size) noexcept
	{
		close();
		_handle = ::OpenFileMappingW(view_access, FALSE, a_name.c_str());
		if (!_handle) {
			// INVALID_HANDLE_VALUE backs the mapping with the paging file instead of a file on
			// disk. The size goes in as two halves: 0x100002000 becomes 1 and 0x2000.
			_handle = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
			                               static_cast<DWORD>(a_size >> high_half_shift), static_cast<DWORD>(a_size),
			                               a_name.c_str());
		}
		if (!_handle) {
			return false;
		}
		_view = ::MapViewOfFile(_handle, view_access, 0, 0, static_cast<SIZE_T>(a_size));
		return _view != nullptr;
	}

	void SharedMapping::close() noexcept
	{
		// Clearing each member after its release makes a second close do nothing.
		if (_view) {
			::UnmapViewOfFile(_view);
			_view = nullptr;
		}
		if (_handle) {
			::CloseHandle(_handle);
			_handle = nullptr;
		}
	}
} // namespace REL
