#pragma once

// A Windows executable read from its bytes, without the system's loader: its sections, the
// preferred load address, and the ProductVersion text of its version resource, found the way the
// system's version functions find it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "install/ImageBytes.h"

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
		// A raw-data pointer of 0 says the section has no data in the file, whatever its raw size
		// (as the linkers that give an uninitialised section a raw size write it).
		[[nodiscard]] bool has_file_data() const noexcept { return raw_pointer != 0 && raw_size != 0; }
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
		// Absent when the bytes do not start with the headers of a Windows executable. The bytes
		// must outlive the image.
		[[nodiscard]] static std::optional<PeImage> parse(std::span<const std::byte> a_bytes);
		// The same from a source read a stretch at a time, which the image keeps.
		[[nodiscard]] static std::optional<PeImage> parse(std::shared_ptr<ImageBytes> a_bytes);

		[[nodiscard]] std::uint64_t image_base() const noexcept { return _imageBase; }
		// Where the program starts, relative to the image base.
		[[nodiscard]] std::uint32_t entry_point() const noexcept { return _entryPoint; }
		// The image's extent once loaded, and the part of it the headers take.
		[[nodiscard]] std::uint32_t image_size() const noexcept { return _imageSize; }
		[[nodiscard]] std::uint32_t headers_size() const noexcept { return _headersSize; }
		[[nodiscard]] std::span<const PeSection> sections() const noexcept { return _sections; }
		// The section whose room holds the relative virtual address, or null.
		[[nodiscard]] const PeSection* section_at(std::uint64_t a_rva) const noexcept;
		// The file's size, and the end of the sections' file data as their headers give it: the
		// largest raw-data pointer plus raw size over the sections that have data in the file (a
		// pointer of 0 says a section has none, whatever its raw size). A file shorter than that was
		// cut short.
		[[nodiscard]] std::uint64_t file_size() const noexcept { return _bytes->size(); }
		[[nodiscard]] std::uint64_t sections_end() const noexcept;
		// Up to a_count bytes of the file from a_offset, fewer at its end.
		[[nodiscard]] std::span<const std::byte> file_bytes(std::uint64_t a_offset, std::size_t a_count) const
		{
			return _bytes->read(a_offset, a_count);
		}

		// The bytes of the file at the relative virtual address, up to a_count of them and no further
		// than the same section's file data; absent outside every section's file data.
		[[nodiscard]] std::optional<std::span<const std::byte>> at_rva(std::uint64_t a_rva, std::size_t a_count) const;

		// A NUL-terminated narrow text at the relative virtual address, at most a_limit bytes long.
		[[nodiscard]] std::optional<std::string> c_string_at_rva(std::uint64_t a_rva, std::size_t a_limit) const;

		// The 8-byte value stored at the relative virtual address.
		[[nodiscard]] std::optional<std::uint64_t> u64_at_rva(std::uint64_t a_rva) const;

		// Whether the file header marks the image a library (a DLL), which no game executable is.
		[[nodiscard]] bool is_dll() const noexcept { return _dll; }
		// Whether it is built for 64-bit x86 (the machine field of the file header) as a PE32+ image.
		[[nodiscard]] bool is_x64() const noexcept { return _x64; }

		// The relative virtual address that the export table gives the name; absent when the image
		// exports no such name, or forwards it to another library.
		[[nodiscard]] std::optional<std::uint32_t> export_rva(std::string_view a_name) const;

		[[nodiscard]] ProductVersionText product_version() const;
		// Any value of the US-English version strings (040904B0), found as ProductVersion is;
		// no_product_version stands for a missing value.
		[[nodiscard]] ProductVersionText version_string(std::string_view a_key) const;

	private:
		// The version resource's bytes, through the resource tree (type, name, language); absent with
		// a_status set when the tree has none or is damaged.
		[[nodiscard]] std::optional<std::span<const std::byte>> version_resource(VersionStatus& a_status) const;

		std::shared_ptr<ImageBytes> _bytes;
		std::uint64_t _imageBase{0};
		std::uint32_t _entryPoint{0};
		std::uint32_t _imageSize{0};
		std::uint32_t _headersSize{0};
		std::uint32_t _resourceRva{0};
		std::uint32_t _resourceSize{0};
		std::uint32_t _exportRva{0};
		std::uint32_t _exportSize{0};
		bool _dll{false};
		bool _x64{false};
		std::vector<PeSection> _sections;
	};
} // namespace tcmwd::check
