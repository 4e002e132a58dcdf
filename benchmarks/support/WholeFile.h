#pragma once

// A file read into memory in one go, the way the loader reads the address library on Windows:
// one buffer of the file's size, filled by as few reads as the system allows.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

namespace tcmwd::bench
{
	struct WholeFile
	{
		bool ok{false};
		std::unique_ptr<std::byte[]> data;
		std::size_t size{0};

		[[nodiscard]] std::span<const std::byte> bytes() const noexcept { return {data.get(), size}; }
	};

	[[nodiscard]] WholeFile read_whole_file(const std::filesystem::path& a_path);
} // namespace tcmwd::bench
