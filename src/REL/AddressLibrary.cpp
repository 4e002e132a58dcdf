#include "REL/AddressLibrary.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tcmwd/LittleEndian.h"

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

		[[nodiscard]] std::uint64_t load_wide(const std::byte* a_bytes) noexcept
		{
			return tcmwd::load_le<std::uint64_t>(a_bytes);
		}

		// Scaling by a power-of-two pointer size is a shift, which spares a division per entry.
		struct shift_scale_t
		{
			static constexpr bool rejects_scaled = false;
			static constexpr bool decodes_runs = true;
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
			static constexpr bool decodes_runs = false;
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
			static constexpr bool decodes_runs = false;
			[[nodiscard]] std::uint64_t down(std::uint64_t a_value, bool) const noexcept { return a_value; }
			[[nodiscard]] std::uint64_t up(std::uint64_t a_value, bool) const noexcept { return a_value; }
		};

		// Nearly every entry of the real files has the id previous + 1 and the offset previous + 1 or
		// previous + u8, scaled or not: one or two bytes. A run of such entries is decoded a block
		// of bytes at a time. Where its entries begin follows from which bytes, read as type bytes,
		// would be followed by an offset byte, for all the block's bytes at once; the entries are
		// then decoded without a branch on their sizes.
		constexpr std::uint8_t run_type_u8 = 0x21;  // id previous + 1, offset previous + u8
		constexpr std::uint8_t run_type_one = 0x11; // id previous + 1, offset previous + 1
		constexpr std::uint8_t offset_byte_bit = run_type_u8 & ~run_type_one;
		constexpr std::uint8_t unscaled_bits = static_cast<std::uint8_t>(~scaled_flag);

		constexpr std::size_t block_bytes = 64;
		// Entries that begin below the cut are decoded from one block. The next entry then begins at
		// the cut or one byte past it, so the block's masks still tell where.
		constexpr unsigned block_cut = 48;
		constexpr std::uint64_t below_cut = (std::uint64_t{1} << block_cut) - 1;

		// Without a population-count instruction in the baseline instruction set, std::popcount is a
		// library call; this is a handful of instructions.
		[[nodiscard]] constexpr std::size_t bit_count(std::uint64_t a_bits) noexcept
		{
			a_bits -= (a_bits >> 1) & 0x5555'5555'5555'5555;
			a_bits = (a_bits & 0x3333'3333'3333'3333) + ((a_bits >> 2) & 0x3333'3333'3333'3333);
			a_bits = (a_bits + (a_bits >> 4)) & 0x0F0F'0F0F'0F0F'0F0F;
			return static_cast<std::size_t>((a_bits * 0x0101'0101'0101'0101) >> 56);
		}
		static_assert(bit_count(0) == 0 && bit_count(0b1011) == 3 && bit_count(~std::uint64_t{0}) == 64);

		// Scaled steps must fit the add table's entries: a step of up to a byte shifted by at most this much.
		constexpr unsigned widest_run_shift = 8;

		// What a block's bytes would mean as type bytes: one bit per byte of the block, and for the
		// bytes below the cut what an entry beginning there adds to the previous offset and which of
		// its low bits it clears (scaled entries: (previous / size + step) * size, with a
		// power-of-two size, is the previous offset without its low bits plus the step times size).
		struct block_t
		{
			std::uint64_t run_type;    // the byte is one of the run types
			std::uint64_t offset_byte; // as a type byte, it is followed by an offset byte
			std::uint64_t scaled;      // as a type byte, it carries the scaling flag
			alignas(16) std::array<std::uint16_t, block_cut> add;
			alignas(16) std::array<std::uint16_t, block_cut> clear;
		};

		void classify_block(const std::byte* a_block, unsigned a_shift, block_t& a_out) noexcept
		{
			a_out.run_type = 0;
			a_out.offset_byte = 0;
			a_out.scaled = 0;
			const auto low_bits = static_cast<std::uint16_t>((1u << a_shift) - 1);
#if defined(__SSE2__)
			constexpr int lane_bytes = 16;
			// Each byte's offset-byte bit moved up to its top bit, which movemask collects.
			constexpr int offset_bit_to_top = 2;
			static_assert(offset_byte_bit << offset_bit_to_top == scaled_flag);
			const __m128i unscaled = _mm_set1_epi8(static_cast<char>(unscaled_bits));
			const __m128i with_u8 = _mm_set1_epi8(static_cast<char>(run_type_u8));
			const __m128i with_one = _mm_set1_epi8(static_cast<char>(run_type_one));
			const __m128i byte_bit = _mm_set1_epi8(static_cast<char>(offset_byte_bit));
			const __m128i ones = _mm_set1_epi8(1);
			const __m128i zero = _mm_setzero_si128();
			const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(a_shift));
			const __m128i low = _mm_set1_epi16(static_cast<short>(low_bits));
			const auto bits = [](int a_mask) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(a_mask)); };
			for (std::size_t lane = 0; lane < block_bytes / lane_bytes; ++lane) {
				const std::byte* const at = a_block + lane * lane_bytes;
				const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
				const __m128i run = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(bytes, unscaled), with_u8),
				                                 _mm_cmpeq_epi8(_mm_and_si128(bytes, unscaled), with_one));
				const unsigned position = static_cast<unsigned>(lane * lane_bytes);
				a_out.run_type |= bits(_mm_movemask_epi8(run)) << position;
				a_out.offset_byte |= bits(_mm_movemask_epi8(_mm_slli_epi16(bytes, offset_bit_to_top))) << position;
				a_out.scaled |= bits(_mm_movemask_epi8(bytes)) << position;
				if (position >= block_cut) {
					continue;
				}
				// The step: the byte after, or 1.
				const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
				const __m128i with_byte = _mm_cmpeq_epi8(_mm_and_si128(bytes, byte_bit), byte_bit);
				const __m128i step = _mm_or_si128(_mm_and_si128(with_byte, next), _mm_andnot_si128(with_byte, ones));
				const __m128i scaled = _mm_cmplt_epi8(bytes, zero);
				const auto store = [&](std::size_t a_first, __m128i a_step, __m128i a_scaled) {
					const __m128i add = _mm_or_si128(_mm_and_si128(a_scaled, _mm_sll_epi16(a_step, shift)),
					                                 _mm_andnot_si128(a_scaled, a_step));
					_mm_store_si128(reinterpret_cast<__m128i*>(a_out.add.data() + a_first), add);
					_mm_store_si128(reinterpret_cast<__m128i*>(a_out.clear.data() + a_first),
					                _mm_and_si128(a_scaled, low));
				};
				store(position, _mm_unpacklo_epi8(step, zero), _mm_unpacklo_epi8(scaled, scaled));
				store(position + lane_bytes / 2, _mm_unpackhi_epi8(step, zero), _mm_unpackhi_epi8(scaled, scaled));
			}
#else
			for (std::size_t i = 0; i < block_bytes; ++i) {
				const auto type = static_cast<std::uint8_t>(a_block[i]);
				const auto low_type = static_cast<std::uint8_t>(type & unscaled_bits);
				a_out.run_type |= std::uint64_t{low_type == run_type_u8 || low_type == run_type_one} << i;
				a_out.offset_byte |= std::uint64_t{(type & offset_byte_bit) != 0} << i;
				a_out.scaled |= std::uint64_t{(type & scaled_flag) != 0} << i;
				if (i < block_cut) {
					const unsigned step = (type & offset_byte_bit) ? static_cast<std::uint8_t>(a_block[i + 1]) : 1u;
					const bool scaled = (type & scaled_flag) != 0;
					a_out.add[i] = static_cast<std::uint16_t>(scaled ? step << a_shift : step);
					a_out.clear[i] = scaled ? low_bits : 0;
				}
			}
#endif
		}

		// The bytes that begin an entry, in a block whose first byte begins one and whose entries
		// are all of the run types. A type byte with an offset byte takes the byte after it, so in a
		// run of ones of a_offsetByte the entries begin at every other bit from the run's first,
		// and the bit just past the run is an offset byte when the run's length is odd. Adding the
		// runs' first bits to the mask carries each run into that bit past its end.
		[[nodiscard]] constexpr std::uint64_t entry_starts(std::uint64_t a_offsetByte) noexcept
		{
			constexpr std::uint64_t even = 0x5555'5555'5555'5555;
			constexpr std::uint64_t odd = ~even;
			const std::uint64_t firsts = a_offsetByte & ~(a_offsetByte << 1);
			const std::uint64_t even_carried = a_offsetByte + (firsts & even);
			const std::uint64_t odd_carried = a_offsetByte + (firsts & odd);
			const std::uint64_t odd_runs = even_carried & a_offsetByte;
			const std::uint64_t even_runs = a_offsetByte & ~odd_runs;
			const std::uint64_t past_even_runs = even_carried & ~a_offsetByte;
			const std::uint64_t past_odd_runs = odd_carried & ~a_offsetByte;
			const std::uint64_t offset_bytes =
			    ((even_runs | past_even_runs) & odd) | ((odd_runs | past_odd_runs) & even);
			return ~offset_bytes;
		}
		static_assert(entry_starts(0) == ~std::uint64_t{0});
		static_assert(entry_starts(0b1) == ~std::uint64_t{0b10});
		static_assert(entry_starts(0b11) == ~std::uint64_t{0b10});
		static_assert(entry_starts(0b111) == ~std::uint64_t{0b1010});
		static_assert(entry_starts(0b110) == ~std::uint64_t{0b100});
		static_assert(entry_starts(0b1101) == ~std::uint64_t{0b1010});

		struct run_state_t
		{
			const std::byte* next;
			AddressEntry* out;
			std::uint64_t id;
			std::uint64_t offset;
			std::size_t scaled;
		};

		// Decodes the run entries that begin the block at a_state.next, up to the cut or the first
		// entry of another type; returns how many. The caller makes sure that the block lies inside
		// the stream and that the table has room for every entry below the cut.
		[[nodiscard]] std::size_t decode_run_block(run_state_t& a_state, unsigned a_shift) noexcept
		{
			const std::byte* const bytes = a_state.next;
			block_t block;
			classify_block(bytes, a_shift, block);
			const std::uint64_t starts = entry_starts(block.offset_byte);
			std::uint64_t take = starts & below_cut;
			unsigned resume = 0;
			if (const std::uint64_t others = take & ~block.run_type) {
				resume = static_cast<unsigned>(std::countr_zero(others));
				take &= (std::uint64_t{1} << resume) - 1;
			} else {
				resume = static_cast<unsigned>(std::countr_zero(starts & ~below_cut));
			}
			if (take == 0) {
				return 0;
			}

			std::uint64_t offset = a_state.offset;
			AddressEntry* out = a_state.out;
			std::uint64_t id = a_state.id;
			const std::uint64_t decoded = take;
			do {
				const auto at = static_cast<unsigned>(std::countr_zero(take));
				take &= take - 1;
				const std::uint64_t clear = block.clear[at];
				offset = (offset & ~clear) + block.add[at];
				*out++ = {++id, offset};
			} while (take != 0);

			a_state.scaled += bit_count(decoded & block.scaled);
			const auto count = static_cast<std::size_t>(out - a_state.out);
			a_state.next = bytes + resume;
			a_state.out = out;
			a_state.id = id;
			a_state.offset = offset;
			return count;
		}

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
				if constexpr (Scale::decodes_runs) {
					if (a_scale.shift <= widest_run_shift && end - next > static_cast<std::ptrdiff_t>(block_bytes) &&
					    a_table.size() - slot >= block_cut) {
						run_state_t run{next, &a_table[slot], previous_id, previous_offset, scaled_count};
						if (const auto count = decode_run_block(run, a_scale.shift)) {
							// Each id is the one before plus one: only a wrap past the largest id breaks the order.
							ascending &= run.id >= previous_id;
							next = run.next;
							previous_id = run.id;
							previous_offset = run.offset;
							scaled_count = run.scaled;
							slot += count - 1;
							continue;
						}
					}
				}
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
					raw_id = tcmwd::load_le<std::uint64_t>(p, id_coding->size);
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
					raw_offset = tcmwd::load_le<std::uint64_t>(p, offset_coding->size);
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
		if (a_table.empty()) {
			return std::nullopt;
		}
		// The lower bound, halving the range without a branch on the comparison: which half holds
		// a random id is a coin toss that a predicted branch loses half the time.
		const AddressEntry* first = a_table.data();
		std::size_t length = a_table.size();
		while (length > 1) {
			const std::size_t half = length / 2;
			// Both entries that the next step may compare with are fetched while this one waits.
			__builtin_prefetch(first + half / 2);
			__builtin_prefetch(first + half + half / 2);
			first += static_cast<std::size_t>(first[half].id < a_id) * half;
			length -= half;
		}
		first += static_cast<std::size_t>(first->id < a_id);
		if (first == a_table.data() + a_table.size() || first->id != a_id) {
			return std::nullopt;
		}
		return first->offset;
	}
} // namespace REL
