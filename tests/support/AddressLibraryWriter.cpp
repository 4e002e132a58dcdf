/*
 * Builds both library formats in memory; the binary one stores each id and offset as a difference
 * from the entry before it or as a plain value. An entry becomes a type byte, then the bytes of
 * its id, then those of its offset. The type byte holds the id's coding in its low four bits, the
 * offset's in the next three and the scaling flag in the top one. choose_type picks that byte and
 * append_entry obeys it, while write_binary_library carries the previous entry along, so the order
 * of the entries shapes the bytes.
 */
#include "AddressLibraryWriter.h"

#include <array>
#include <stdexcept>

#include <fmt/format.h>

namespace tcmwd::test
{
	namespace
	{
		constexpr std::uint8_t scaled_flag = 0x80;
		constexpr unsigned offset_coding_shift = 4;

		// Codings from the fewest bytes to the most.
		constexpr std::array<std::uint8_t, 8> codings_by_size{1, 2, 3, 4, 5, 6, 7, 0};

		// A size of 0 means that the coding alone carries the value and no bytes follow.
		struct encoded_t
		{
			std::size_t size;
			std::uint64_t raw;
		};

		// The bytes that make the coding yield a_value after a_previous, when it can.
		std::optional<encoded_t> encode(std::uint8_t a_coding, std::uint64_t a_value, std::uint64_t a_previous)
		{
			// Both differences wrap as unsigned numbers, so for nearby values the wrong direction
			// comes out huge and fails its range check: 5 after 7 gives an up near 2^64 and a down
			// of 2, which is coding 3 with one byte.
			const std::uint64_t up = a_value - a_previous;
			const std::uint64_t down = a_previous - a_value;
			switch (a_coding) {
			case 0:
				return encoded_t{8, a_value};
			case 1:
				return up == 1 ? std::optional{encoded_t{0, 0}} : std::nullopt;
			case 2:
				return up <= 0xFF ? std::optional{encoded_t{1, up}} : std::nullopt;
			case 3:
				return down <= 0xFF ? std::optional{encoded_t{1, down}} : std::nullopt;
			case 4:
				return up <= 0xFFFF ? std::optional{encoded_t{2, up}} : std::nullopt;
			case 5:
				return down <= 0xFFFF ? std::optional{encoded_t{2, down}} : std::nullopt;
			case 6:
				return a_value <= 0xFFFF ? std::optional{encoded_t{2, a_value}} : std::nullopt;
			case 7:
				return a_value <= 0xFFFF'FFFF ? std::optional{encoded_t{4, a_value}} : std::nullopt;
			default:
				return std::nullopt;
			}
		}

		// The first coding that fits is the shortest because of the table's order. Coding 0 takes
		// any value, so a result is always found and choose_type can dereference it unchecked.
		std::optional<std::pair<std::uint8_t, encoded_t>> shortest(std::uint64_t a_value, std::uint64_t a_previous)
		{
			for (const auto coding : codings_by_size) {
				if (const auto bytes = encode(coding, a_value, a_previous)) {
					return std::pair{coding, *bytes};
				}
			}
			return std::nullopt;
		}

		// The sign is tested first, so a pointer size of zero never reaches the remainder.
		bool can_scale(std::uint64_t a_offset, std::int32_t a_pointerSize)
		{
			return a_pointerSize > 0 && a_offset % static_cast<std::uint64_t>(a_pointerSize) == 0;
		}

		void put(std::vector<std::byte>& a_out, std::uint64_t a_value, std::size_t a_size)
		{
			for (std::size_t i = 0; i < a_size; ++i) {
				a_out.push_back(static_cast<std::byte>((a_value >> (8 * i)) & 0xFF));
			}
		}
	} // namespace

	ByteWriter& ByteWriter::put(std::uint64_t a_value, std::size_t a_size)
	{
		tcmwd::test::put(_bytes, a_value, a_size);
		return *this;
	}

	ByteWriter& ByteWriter::text(std::string_view a_text)
	{
		for (const char c : a_text) {
			_bytes.push_back(static_cast<std::byte>(c));
		}
		return *this;
	}

	ByteWriter& ByteWriter::bytes(std::span<const std::byte> a_bytes)
	{
		_bytes.insert(_bytes.end(), a_bytes.begin(), a_bytes.end());
		return *this;
	}

	// Scaling wins only when it saves bytes; on a tie the plain form stays. With pointer size 8,
	// 0x1000 after 0xC00 differs by 0x400 and needs two bytes, while the scaled 0x200 after 0x180
	// differs by 0x80 and needs one. If the id also rises by 1, the type is 0x01 | 0x20 | 0x80 =
	// 0xA1.
	std::uint8_t choose_type(const entry_t& a_entry, const entry_t& a_previous, std::int32_t a_pointerSize,
	                         bool a_scale)
	{
		const auto id = shortest(a_entry.id, a_previous.id);
		auto offset = shortest(a_entry.offset, a_previous.offset);
		bool scaled = false;
		if (a_scale && can_scale(a_entry.offset, a_pointerSize)) {
			const auto size = static_cast<std::uint64_t>(a_pointerSize);
			const auto by_size = shortest(a_entry.offset / size, a_previous.offset / size);
			if (by_size->second.size < offset->second.size) {
				offset = by_size;
				scaled = true;
			}
		}
		return static_cast<std::uint8_t>(id->first | (offset->first << offset_coding_shift) |
		                                 (scaled ? scaled_flag : 0));
	}

	void append_entry(std::vector<std::byte>& a_stream, std::uint8_t a_type, const entry_t& a_entry,
	                  const entry_t& a_previous, std::int32_t a_pointerSize)
	{
		const std::uint8_t id_coding = a_type & 0x0F;
		const auto offset_coding = static_cast<std::uint8_t>((a_type >> offset_coding_shift) & 0x07);
		const bool scaled = (a_type & scaled_flag) != 0;

		const auto id = encode(id_coding, a_entry.id, a_previous.id);
		std::optional<encoded_t> offset;
		if (!scaled) {
			offset = encode(offset_coding, a_entry.offset, a_previous.offset);
		} else if (can_scale(a_entry.offset, a_pointerSize)) {
			const auto size = static_cast<std::uint64_t>(a_pointerSize);
			offset = encode(offset_coding, a_entry.offset / size, a_previous.offset / size);
		}
		// Both parts are checked before anything is appended, so a rejected type leaves the stream
		// as it was. Id codings 8 to 15 always end here.
		if (!id || !offset) {
			throw std::invalid_argument(fmt::format("type {:#04x} cannot encode {{{}, {:#x}}} after {{{}, {:#x}}}",
			                                        a_type, a_entry.id, a_entry.offset, a_previous.id,
			                                        a_previous.offset));
		}
		a_stream.push_back(static_cast<std::byte>(a_type));
		put(a_stream, id->raw, id->size);
		put(a_stream, offset->raw, offset->size);
	}

	std::vector<std::byte> write_binary_library(int a_format, const REL::Version& a_version,
	                                            std::span<const entry_t> a_entries,
	                                            const BinaryLibraryOptions& a_options)
	{
		ByteWriter out;
		out.i32(a_format);
		const auto parts = a_options.version_parts.value_or(
		    std::array<std::int32_t, 4>{a_version.major(), a_version.minor(), a_version.patch(), a_version.build()});
		for (const auto part : parts) {
			out.i32(part);
		}
		// A forced length changes only this number; the whole name still follows it.
		out.i32(a_options.name_length.value_or(static_cast<std::int32_t>(a_options.name.size())));
		out.text(a_options.name);
		out.i32(a_options.pointer_size);
		out.i32(a_options.address_count.value_or(static_cast<std::int32_t>(a_entries.size())));

		// A raw stream replaces the entries but not their count, which still comes from a_entries
		// unless it is forced.
		if (a_options.stream) {
			out.bytes(*a_options.stream);
			return out.take();
		}
		std::vector<std::byte> stream;
		// The first entry is measured from zero, so an id of 1 there takes coding 1 and no bytes.
		entry_t previous{0, 0};
		for (std::size_t i = 0; i < a_entries.size(); ++i) {
			const auto type = i < a_options.types.size()
			                      ? a_options.types[i]
			                      : choose_type(a_entries[i], previous, a_options.pointer_size, a_options.scale);
			append_entry(stream, type, a_entries[i], previous, a_options.pointer_size);
			previous = a_entries[i];
		}
		out.bytes(stream);
		return out.take();
	}

	// Offsets carry no prefix or padding: id 56606 at 0xA01280 becomes 56606,a01280.
	std::string write_csv_library(std::string_view a_label, std::span<const entry_t> a_entries)
	{
		std::string text = fmt::format("id,offset\n{},{}\n", a_entries.size(), a_label);
		for (const auto& entry : a_entries) {
			fmt::format_to(std::back_inserter(text), "{},{:x}\n", entry.id, entry.offset);
		}
		return text;
	}
} // namespace tcmwd::test
