#pragma once

// Whole files read into memory in one go, for the decoders that work on bytes.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace REL::detail
{
	enum class FileStatus : unsigned char
	{
		ok,
		cannot_open,
		read_failed,
	};

	struct FileContents
	{
		FileStatus status{FileStatus::cannot_open};
		std::unique_ptr<std::byte[]> data;
		std::size_t size{0};

		[[nodiscard]] std::span<const std::byte> bytes() const noexcept { return {data.get(), size}; }
	};

	// Opens the file for reading with other readers and writers allowed, and reads all of it.
	[[nodiscard]] FileContents read_whole_file(std::wstring_view a_filename);

	// Whether anything (a file or a folder) carries the name.
	[[nodiscard]] bool file_exists(std::wstring_view a_filename);
} // namespace REL::detail
