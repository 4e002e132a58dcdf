#pragma once

// The bytes of an executable as the image reader asks for them: a stretch at a time, so that a
// file is read in the parts a check looks at (its headers, its version resource, the code at a
// few places), never whole. A stretch handed out stays valid while the source lives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/RegularFile.h"

namespace tcmwd::check
{
	class ImageBytes
	{
	public:
		virtual ~ImageBytes() = default;

		// The file's size.
		[[nodiscard]] virtual std::uint64_t size() const noexcept = 0;
		// Up to a_count bytes from a_offset, fewer at the end of the file (or when they cannot be
		// read); empty past its end.
		[[nodiscard]] virtual std::span<const std::byte> read(std::uint64_t a_offset, std::size_t a_count) = 0;
	};

	// Bytes already in memory, which must outlive it.
	class MemoryBytes final : public ImageBytes
	{
	public:
		explicit MemoryBytes(std::span<const std::byte> a_bytes) noexcept : _bytes(a_bytes) {}

		[[nodiscard]] std::uint64_t size() const noexcept override { return _bytes.size(); }
		[[nodiscard]] std::span<const std::byte> read(std::uint64_t a_offset, std::size_t a_count) override;

	private:
		std::span<const std::byte> _bytes;
	};

	// An open file, read a stretch at a time (whole pages, each read once) and at most a_budget
	// bytes in all: a damaged file cannot make the reader ask for more than a real one needs.
	class FileBytes final : public ImageBytes
	{
	public:
		// Far more than the headers, the version resource and the code at the places of any real
		// executable take.
		static constexpr std::size_t default_budget = std::size_t{64} << 20;

		explicit FileBytes(RegularFile a_file, std::size_t a_budget = default_budget) noexcept
		    : _file(std::move(a_file)), _budget(a_budget)
		{}

		[[nodiscard]] std::uint64_t size() const noexcept override { return _file.size(); }
		[[nodiscard]] std::span<const std::byte> read(std::uint64_t a_offset, std::size_t a_count) override;
		// How many bytes were read in all.
		[[nodiscard]] std::size_t bytes_read() const noexcept { return _read; }

	private:
		static constexpr std::uint64_t page = 0x1000;

		RegularFile _file;
		std::size_t _budget;
		std::size_t _read{0};
		struct Stretch
		{
			std::uint64_t offset{0};
			std::size_t size{0};
			std::unique_ptr<std::byte[]> bytes;
		};
		std::vector<Stretch> _stretches;
	};
} // namespace tcmwd::check
