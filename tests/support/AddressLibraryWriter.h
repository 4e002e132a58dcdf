#pragma once

// Writes address library files for tests: the binary files of the Special and Anniversary
// Editions (format 1 and 2) and the VR text table. By default every entry is encoded in its
// shortest form, scaled by the pointer size where that is shorter; options force type bytes,
// header fields or a raw entry stream for the cases a real file never shows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "REL/AddressLibrary.h"
#include "REL/Version.h"

namespace tcmwd::test
{
	using entry_t = REL::AddressEntry;

	inline constexpr int se_format = 1;
	inline constexpr int ae_format = 2;

	struct BinaryLibraryOptions
	{
		std::string name{"SkyrimSE.exe"};
		std::int32_t pointer_size{8};
		bool scale{true}; // let the chosen encodings use the scaling flag where it is shorter

		std::optional<std::array<std::int32_t, 4>> version_parts; // written in place of the version
		std::optional<std::int32_t> name_length;                  // written in place of the name's length
		std::optional<std::int32_t> address_count;                // written in place of the entry count
		std::vector<std::uint8_t> types;                          // per entry, the type byte to encode it with
		std::optional<std::vector<std::byte>> stream;             // written in place of the encoded entries
	};

	[[nodiscard]] std::vector<std::byte> write_binary_library(int a_format, const REL::Version& a_version,
	                                                          std::span<const entry_t> a_entries,
	                                                          const BinaryLibraryOptions& a_options = {});

	// The shortest type byte that encodes a_entry after a_previous.
	[[nodiscard]] std::uint8_t choose_type(const entry_t& a_entry, const entry_t& a_previous,
	                                       std::int32_t a_pointerSize, bool a_scale = true);

	// Appends a_entry encoded with a_type after a_previous; throws std::invalid_argument when the
	// type cannot express it.
	void append_entry(std::vector<std::byte>& a_stream, std::uint8_t a_type, const entry_t& a_entry,
	                  const entry_t& a_previous, std::int32_t a_pointerSize);

	// Little-endian bytes, for streams written by hand.
	class ByteWriter
	{
	public:
		ByteWriter& u8(std::uint8_t a_value) { return put(a_value, 1); }
		ByteWriter& u16(std::uint16_t a_value) { return put(a_value, 2); }
		ByteWriter& u32(std::uint32_t a_value) { return put(a_value, 4); }
		ByteWriter& i32(std::int32_t a_value) { return put(static_cast<std::uint32_t>(a_value), 4); }
		ByteWriter& u64(std::uint64_t a_value) { return put(a_value, 8); }
		ByteWriter& text(std::string_view a_text);
		ByteWriter& bytes(std::span<const std::byte> a_bytes);

		[[nodiscard]] const std::vector<std::byte>& data() const noexcept { return _bytes; }
		[[nodiscard]] std::vector<std::byte> take() { return std::move(_bytes); }

	private:
		ByteWriter& put(std::uint64_t a_value, std::size_t a_size);

		std::vector<std::byte> _bytes;
	};

	// The VR table: a header row, the count row with the label, one row per entry with the id in
	// decimal and the offset in hexadecimal, every row ended by a line feed.
	[[nodiscard]] std::string write_csv_library(std::string_view a_label, std::span<const entry_t> a_entries);
} // namespace tcmwd::test
