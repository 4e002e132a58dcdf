#pragma once

// Whole files read into memory in one go, for the decoders that work on bytes. The plugin's
// address library loader, the compatibility checker and the benchmarks all read through here.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

namespace REL
{
	enum class FileStatus : unsigned char
	{
		ok,
		cannot_open, // no file of that name, not a regular file, or one that cannot be opened
		read_failed, // opened, but its size or its bytes cannot be read
	};

	struct FileContents
	{
		FileStatus status{FileStatus::cannot_open};
		std::unique_ptr<std::byte[]> data;
		std::size_t size{0};

		[[nodiscard]] std::span<const std::byte> bytes() const noexcept { return {data.get(), size}; }
		[[nodiscard]] std::string_view text() const noexcept
		{
			return {reinterpret_cast<const char*>(data.get()), size};
		}
	};

	// Opens the file for reading, with other readers and writers allowed, and reads all of it. A file
	// that becomes shorter while it is read yields what it still holds.
	[[nodiscard]] FileContents read_whole_file(const std::filesystem::path& a_path) noexcept;

	// Whether anything (a file or a folder) carries the name.
	[[nodiscard]] bool file_exists(const std::filesystem::path& a_path) noexcept;
} // namespace REL
