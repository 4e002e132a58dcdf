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

	// One section of the image as its header gives it.
	struct PeSection
	{
		std::string name; // up to eight characters, as the header holds them
		std::uint32_t virtual_address{0};
		std::uint32_t virtual_size{0};
		std::uint32_t raw_size{0};
		std::uint32_t raw_pointer{0};
		std::uint32_t characteristics{0};

		static constexpr std::uint32_t code_flag = 0x00000020;
		static constexpr std::uint32_t execute_flag = 0x20000000;
		static constexpr std::uint32_t read_flag = 0x40000000;
		static constexpr std::uint32_t write_flag = 0x80000000;

		[[nodiscard]] bool executable() const noexcept { return (characteristics & execute_flag) != 0; }
		[[nodiscard]] bool writable() const noexcept { return (characteristics & write_flag) != 0; }
		// The room the loader gives it: its virtual size, or its file data where the size is 0.
		[[nodiscard]] std::uint32_t mapped_size() const noexcept { return virtual_size != 0 ? virtual_size : raw_size; }
		[[nodiscard]] bool holds_rva(std::uint64_t a_rva) const noexcept
		{
			return a_rva >= virtual_address && a_rva - virtual_address < mapped_size();
		}
	};

	class PeImage
	{
	public:
		// Absent when the bytes do not start with the headers of a Windows executable.
		[[nodiscard]] static std::optional<PeImage> parse(std::span<const std::byte> a_bytes);

		[[nodiscard]] std::uint64_t image_base() const noexcept { return _imageBase; }
		// Where the program starts, relative to the image base.
		[[nodiscard]] std::uint32_t entry_point() const noexcept { return _entryPoint; }
		// The image's extent once loaded, and the part of it the headers take.
		[[nodiscard]] std::uint32_t image_size() const noexcept { return _imageSize; }
		[[nodiscard]] std::uint32_t headers_size() const noexcept { return _headersSize; }
		[[nodiscard]] std::span<const PeSection> sections() const noexcept { return _sections; }
		// The section whose room holds the relative virtual address, or null.
		[[nodiscard]] const PeSection* section_at(std::uint64_t a_rva) const noexcept;
		[[nodiscard]] std::span<const std::byte> bytes() const noexcept { return _bytes; }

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
		// The version resource's bytes, through the resource tree (type, name, language); absent with
		// a_status set when the tree has none or is damaged.
		[[nodiscard]] std::optional<std::span<const std::byte>> version_resource(VersionStatus& a_status) const;

		std::span<const std::byte> _bytes;
		std::uint64_t _imageBase{0};
		std::uint32_t _entryPoint{0};
		std::uint32_t _imageSize{0};
		std::uint32_t _headersSize{0};
		std::uint32_t _resourceRva{0};
		std::uint32_t _resourceSize{0};
		bool _dll{false};
		std::vector<PeSection> _sections;
	};
} // namespace tcmwd::check
