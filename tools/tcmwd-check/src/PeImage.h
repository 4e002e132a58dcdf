#pragma once

// A Windows executable read from its bytes, without the system's loader: its sections, the
// preferred load address, and the ProductVersion text of its version resource, found the way the
// system's version functions find it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	enum class VersionStatus : std::uint8_t
	{
		ok,
		not_an_executable,   // no MZ and PE signatures, or headers cut short
		no_version_resource, // the resource tree holds no version resource (type 16, name 1)
		damaged_resource,    // the version resource points outside the file or its blocks overrun
		no_product_version,  // no StringFileInfo\040904B0\ProductVersion value
	};

	struct ProductVersionText
	{
		VersionStatus status{VersionStatus::not_an_executable};
		std::u16string text; // the value as the system hands it over, trailing zeros removed
	};

	class PeImage
	{
	public:
		// Absent when the bytes do not start with the headers of a Windows executable.
		[[nodiscard]] static std::optional<PeImage> parse(std::span<const std::byte> a_bytes);

		[[nodiscard]] std::uint64_t image_base() const noexcept { return _imageBase; }

		// Where the byte at the relative virtual address lies in the file, with how many bytes of the
		// same section follow it there; absent outside every section's file data.
		[[nodiscard]] std::optional<std::span<const std::byte>> at_rva(std::uint64_t a_rva) const noexcept;

		// A NUL-terminated narrow text at the relative virtual address, at most a_limit bytes long.
		[[nodiscard]] std::optional<std::string> c_string_at_rva(std::uint64_t a_rva, std::size_t a_limit) const;

		// The 8-byte value stored at the relative virtual address.
		[[nodiscard]] std::optional<std::uint64_t> u64_at_rva(std::uint64_t a_rva) const noexcept;

		// Whether the file header marks the image a library (a DLL), which no game executable is.
		[[nodiscard]] bool is_dll() const noexcept { return _dll; }

		[[nodiscard]] ProductVersionText product_version() const;
		// Any value of the US-English version strings (040904B0), found as ProductVersion is;
		// no_product_version stands for a missing value.
		[[nodiscard]] ProductVersionText version_string(std::string_view a_key) const;

	private:
		struct Section
		{
			std::uint32_t virtual_address;
			std::uint32_t virtual_size;
			std::uint32_t raw_size;
			std::uint32_t raw_pointer;
		};

		std::span<const std::byte> _bytes;
		std::uint64_t _imageBase{0};
		std::uint32_t _resourceRva{0};
		std::uint32_t _resourceSize{0};
		bool _dll{false};
		std::vector<Section> _sections;
	};
} // namespace tcmwd::check
