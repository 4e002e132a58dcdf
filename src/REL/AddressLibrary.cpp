#include "REL/AddressLibrary.h"

#include <algorithm>
#include <array>

namespace REL
{
	namespace
	{
		constexpr std::uint8_t id_coding_mask = 0x0F;
		constexpr std::uint8_t coding_count = 8;
		constexpr unsigned offset_coding_shift = 4;
		constexpr std::uint8_t offset_coding_mask = 0x07;
		constexpr std::uint8_t scaled_flag = 0x80;
		constexpr std::uint16_t version_part_mask = 0xFFFF;

		// The eight value codings, written so that a value decodes without a branch on the coding:
		// new = (previous AND keep) + ±((read AND mask) + addend), the sign coming from negate.
		struct coding_t
		{
			std::uint8_t size;    // bytes read
			std::uint64_t mask;   // the bytes of an 8-byte load that belong to the value
			std::uint64_t keep;   // all ones for codings relative to the previous value
			std::uint64_t negate; // all ones for the subtracting codings
			std::uint64_t addend;
		};

		constexpr std::uint64_t all = ~std::uint64_t{0};

		constexpr std::array<coding_t, coding_count> codings{{
		    {8, all, 0, 0, 0},         // the u64 read
		    {0, 0, all, 0, 1},         // previous + 1
		    {1, 0xFF, all, 0, 0},      // previous + u8
		    {1, 0xFF, all, all, 0},    // previous - u8
		    {2, 0xFFFF, all, 0, 0},    // previous + u16
		    {2, 0xFFFF, all, all, 0},  // previous - u16
		    {2, 0xFFFF, 0, 0, 0},      // the u16 read
		    {4, 0xFFFF'FFFF, 0, 0, 0}, // the u32 read
		}};

		// A type byte and the largest id and offset codings: while this many bytes remain, every
		// value can be fetched with one full-width load.
		constexpr std::ptrdiff_t widest_entry = 1 + 8 + 8;

		// Id previous + 1, offset previous + u8, with or without scaling.
		constexpr std::uint8_t common_type = 0x21;
		constexpr std::size_t common_entry_size = 1;

		// The bytes after the type byte, per type byte.
		constexpr std::array<std::uint8_t, 256> entry_sizes = [] {
			std::array<std::uint8_t, 256> sizes{};
			for (std::size_t type = 0; type < sizes.size(); ++type) {
				const auto id = codings[type & id_coding_mask & (coding_count - 1)].size;
				const auto offset = codings[(type >> offset_coding_shift) & offset_coding_mask].size;
				sizes[type] = static_cast<std::uint8_t>(id + offset);
			}
			return sizes;
		}();

		[[nodiscard]] constexpr std::uint64_t apply(const coding_t& a_coding, std::uint64_t a_raw,
		                                            std::uint64_t a_previous) noexcept
		{
			const std::uint64_t value = (a_raw & a_coding.mask) + a_coding.addend;
			return (a_previous & a_coding.keep) + ((value ^ a_coding.negate) - a_coding.negate);
		}

		[[nodiscard]] std::uint64_t load_le(const std::byte* a_bytes, std::size_t a_size) noexcept
		{
			std::uint64_t value = 0;
			if constexpr (std::endian::native == std::endian::little) {
				std::memcpy(&value, a_bytes, a_size);
			} else {
				for (std::size_t i = 0; i < a_size; ++i) {
					value |= static_cast<std::uint64_t>(a_bytes[i]) << (8 * i);
				}
			}
			return value;
		}

		[[nodiscard]] std::uint64_t load_wide(const std::byte* a_bytes) noexcept
		{
			return load_le(a_bytes, sizeof(std::uint64_t));
		}

		// Scaling by a power-of-two pointer size is a shift, which spares a division per entry.
		struct shift_scale_t
		{
			static constexpr bool rejects_scaled = false;
			unsigned shift;
			[[nodiscard]] std::uint64_t down(std::uint64_t a_value, bool a_scaled) const noexcept
			{
				return a_value >> (a_scaled ? shift : 0);
			}
			[[nodiscard]] std::uint64_t up(std::uint64_t a_value, bool a_scaled) const noexcept
			{
				return a_value << (a_scaled ? shift : 0);
			}
		};

		struct divide_scale_t
		{
			static constexpr bool rejects_scaled = false;
			std::uint64_t divisor;
			[[nodiscard]] std::uint64_t down(std::uint64_t a_value, bool a_scaled) const noexcept
			{
				return a_scaled ? a_value / divisor : a_value;
			}
			[[nodiscard]] std::uint64_t up(std::uint64_t a_value, bool a_scaled) const noexcept
			{
				return a_scaled ? a_value * divisor : a_value;
			}
		};

		// A pointer size of zero or below cannot scale anything: a scaled entry is a damaged file.
		struct no_scale_t
		{
			static constexpr bool rejects_scaled = true;
			[[nodiscard]] std::uint64_t down(std::uint64_t a_value, bool) const noexcept { return a_value; }
			[[nodiscard]] std::uint64_t up(std::uint64_t a_value, bool) const noexcept { return a_value; }
		};

		template <class Scale>
		AddressLibraryUnpackResult unpack(AddressLibraryStream& a_stream, std::span<AddressEntry> a_table,
		                                  const Scale a_scale) noexcept
		{
			const auto bytes = a_stream.rest();
			const std::byte* const begin = bytes.data();
			const std::byte* const end = begin + bytes.size();
			const std::byte* next = begin;

			AddressLibraryUnpackResult result;
			std::uint64_t previous_id = 0;
			std::uint64_t previous_offset = 0;
			bool ascending = true;
			std::size_t scaled_count = 0;

			const auto finish = [&](std::size_t a_slot) {
				static_cast<void>(a_stream.skip(static_cast<std::size_t>(next - begin)));
				result.decoded = a_slot;
				result.scaled = scaled_count;
				result.ascending = ascending;
				return result;
			};
			const auto fail = [&](AddressLibraryStatus a_status, std::size_t a_slot, std::uint8_t a_type) {
				result.status = a_status;
				result.type = a_type;
				return finish(a_slot);
			};

			for (std::size_t slot = 0; slot < a_table.size(); ++slot) {
				const std::byte* p = next;
				std::uint8_t type = 0;
				std::uint64_t raw_id = 0;
				std::uint64_t raw_offset = 0;
				const coding_t* id_coding = nullptr;
				const coding_t* offset_coding = nullptr;
				bool scaled = false;

				if (end - p >= widest_entry) {
					type = static_cast<std::uint8_t>(*p++);
					if ((type & id_coding_mask) >= coding_count) {
						return fail(AddressLibraryStatus::unhandled_type, slot, type);
					}
					if ((type & ~scaled_flag) == common_type) {
						// Nine entries in ten of the real files: a fixed size lets the next one be
						// fetched before this one's type byte is even looked at.
						id_coding = &codings[common_type & id_coding_mask];
						offset_coding = &codings[common_type >> offset_coding_shift];
						raw_offset = load_wide(p);
						p += common_entry_size;
					} else {
						id_coding = &codings[type & id_coding_mask];
						offset_coding = &codings[(type >> offset_coding_shift) & offset_coding_mask];
						raw_id = load_wide(p);
						raw_offset = load_wide(p + id_coding->size);
						p += entry_sizes[type];
					}
					scaled = (type & scaled_flag) != 0;
					if constexpr (Scale::rejects_scaled) {
						if (scaled) {
							return fail(AddressLibraryStatus::bad_pointer_size, slot, type);
						}
					}
				} else {
					// The last few entries: every read is checked, in the file's order.
					if (p == end) {
						return fail(AddressLibraryStatus::truncated, slot, 0);
					}
					type = static_cast<std::uint8_t>(*p++);
					if ((type & id_coding_mask) >= coding_count) {
						return fail(AddressLibraryStatus::unhandled_type, slot, type);
					}
					id_coding = &codings[type & id_coding_mask];
					if (end - p < id_coding->size) {
						return fail(AddressLibraryStatus::truncated, slot, type);
					}
					raw_id = load_le(p, id_coding->size);
					p += id_coding->size;
					scaled = (type & scaled_flag) != 0;
					if constexpr (Scale::rejects_scaled) {
						if (scaled) {
							return fail(AddressLibraryStatus::bad_pointer_size, slot, type);
						}
					}
					offset_coding = &codings[(type >> offset_coding_shift) & offset_coding_mask];
					if (end - p < offset_coding->size) {
						return fail(AddressLibraryStatus::truncated, slot, type);
					}
					raw_offset = load_le(p, offset_coding->size);
					p += offset_coding->size;
				}

				const std::uint64_t id = apply(*id_coding, raw_id, previous_id);
				const std::uint64_t offset =
				    a_scale.up(apply(*offset_coding, raw_offset, a_scale.down(previous_offset, scaled)), scaled);
				a_table[slot] = {id, offset};
				ascending &= id >= previous_id;
				scaled_count += scaled;
				previous_id = id;
				previous_offset = offset;
				next = p;
			}
			return finish(a_table.size());
		}
	} // namespace

	AddressLibraryHeaderResult read_address_library_header(AddressLibraryStream& a_stream,
	                                                       std::uint8_t a_expectedFormat) noexcept
	{
		AddressLibraryHeaderResult result;
		const auto fail = [&](AddressLibraryStatus a_status) {
			result.status = a_status;
			return result;
		};

		if (!a_stream.read(result.format)) {
			return fail(AddressLibraryStatus::truncated);
		}
		if (result.format != a_expectedFormat) {
			return fail(AddressLibraryStatus::format_mismatch);
		}

		std::array<std::int32_t, 4> parts{};
		for (auto& part : parts) {
			if (!a_stream.read(part)) {
				return fail(AddressLibraryStatus::truncated);
			}
		}
		const auto low = [](std::int32_t a_part) {
			return static_cast<Version::value_type>(static_cast<std::uint32_t>(a_part) & version_part_mask);
		};
		result.header.version = Version{low(parts[0]), low(parts[1]), low(parts[2]), low(parts[3])};

		if (!a_stream.read(result.name_length)) {
			return fail(AddressLibraryStatus::truncated);
		}
		if (result.name_length < 0) {
			return fail(AddressLibraryStatus::negative_name_length);
		}
		if (!a_stream.skip(static_cast<std::size_t>(result.name_length)) ||
		    !a_stream.read(result.header.pointer_size) || !a_stream.read(result.header.address_count)) {
			return fail(AddressLibraryStatus::truncated);
		}
		if (result.header.address_count < 0) {
			return fail(AddressLibraryStatus::negative_address_count);
		}
		return result;
	}

	AddressLibraryUnpackResult unpack_address_library(AddressLibraryStream& a_stream, std::int32_t a_pointerSize,
	                                                  std::span<AddressEntry> a_table) noexcept
	{
		if (a_pointerSize <= 0) {
			return unpack(a_stream, a_table, no_scale_t{});
		}
		const auto size = static_cast<std::uint64_t>(a_pointerSize);
		if (std::has_single_bit(size)) {
			return unpack(a_stream, a_table, shift_scale_t{static_cast<unsigned>(std::countr_zero(size))});
		}
		return unpack(a_stream, a_table, divide_scale_t{size});
	}

	void sort_address_table(std::span<AddressEntry> a_table, bool a_knownAscending) noexcept
	{
		const auto by_id = [](const AddressEntry& a_lhs, const AddressEntry& a_rhs) { return a_lhs.id < a_rhs.id; };
		if (a_knownAscending || std::is_sorted(a_table.begin(), a_table.end(), by_id)) {
			return;
		}
		std::sort(a_table.begin(), a_table.end(), by_id);
	}

	std::optional<std::uint64_t> find_offset(std::span<const AddressEntry> a_table, std::uint64_t a_id) noexcept
	{
		const auto found =
		    std::lower_bound(a_table.begin(), a_table.end(), a_id,
		                     [](const AddressEntry& a_entry, std::uint64_t a_value) { return a_entry.id < a_value; });
		if (found == a_table.end() || found->id != a_id) {
			return std::nullopt;
		}
		return found->offset;
	}
} // namespace REL
