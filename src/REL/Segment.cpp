/*
 * Locates the known sections of a PE image by walking its headers in memory. find_segments goes
 * from the DOS header to the NT headers, steps over the optional header and tests the section
 * headers against segment_rules. A rule's index is also the index of its result in Segments, so
 * the order of the rules is part of the contract.
 */
#include "REL/Segment.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace REL
{
	namespace
	{
		// The parts of the in-memory PE headers that the section table is read from.
		struct dos_header_t
		{
			std::uint8_t unused[0x3C];
			std::int32_t new_header_offset;
		};
		static_assert(offsetof(dos_header_t, new_header_offset) == 0x3C);

		struct file_header_t
		{
			std::uint16_t machine;
			std::uint16_t section_count;
			std::uint32_t time_date_stamp;
			std::uint32_t symbol_table;
			std::uint32_t symbol_count;
			std::uint16_t optional_header_size;
			std::uint16_t characteristics;
		};
		static_assert(sizeof(file_header_t) == 0x14);

		struct nt_headers_t
		{
			std::uint32_t signature;
			file_header_t file;
		};
		// The 4-byte signature plus the 0x14 bytes of file_header_t.
		inline constexpr std::size_t optional_header_offset = 0x18;

		struct section_header_t
		{
			char name[8];
			std::uint32_t virtual_size;
			std::uint32_t virtual_address;
			std::uint32_t raw_size;
			std::uint32_t raw_pointer;
			std::uint32_t relocations;
			std::uint32_t line_numbers;
			std::uint16_t relocation_count;
			std::uint16_t line_number_count;
			std::uint32_t characteristics;
		};
		static_assert(sizeof(section_header_t) == 40);
		static_assert(offsetof(section_header_t, virtual_size) == 0x08);
		static_assert(offsetof(section_header_t, virtual_address) == 0x0C);
		static_assert(offsetof(section_header_t, characteristics) == 0x24);

		inline constexpr std::uint32_t mem_execute = 0x20000000;
		inline constexpr std::uint32_t mem_write = 0x80000000;

		struct segment_rule_t
		{
			std::string_view name;
			std::uint32_t required;
		};

		// The first matching rule wins: an executable .text section takes slot 0 even if it is
		// also writable, and one that is writable but not executable falls through to slot 6.
		inline constexpr std::array<segment_rule_t, segment_count> segment_rules{{
		    {".text", mem_execute},
		    {".idata", 0},
		    {".rdata", 0},
		    {".data", 0},
		    {".pdata", 0},
		    {".tls", 0},
		    {".text", mem_write},
		    {".gfids", 0},
		}};

		// Copying the bytes avoids any need for the address to be aligned for T; sizeof(T) bytes
		// must be readable there.
		template <class T> T read_at(std::uintptr_t a_address) noexcept
		{
			T value;
			std::memcpy(&value, reinterpret_cast<const void*>(a_address), sizeof(T));
			return value;
		}
	} // namespace

	Segments find_segments(std::uintptr_t a_base) noexcept
	{
		Segments segments{};
		const auto dos = read_at<dos_header_t>(a_base);
		const auto nt_address = a_base + static_cast<std::intptr_t>(dos.new_header_offset);
		const auto nt = read_at<nt_headers_t>(nt_address);
		const std::size_t count = std::min<std::size_t>(nt.file.section_count, segment_count);
		// The optional header's size comes from the file header: with 0xF0 the section table
		// starts at nt_address + 0x18 + 0xF0 = nt_address + 0x108.
		const auto first = nt_address + optional_header_offset + nt.file.optional_header_size;

		for (std::size_t i = 0; i < count; ++i) {
			const auto section = read_at<section_header_t>(first + i * sizeof(section_header_t));
			for (std::size_t kind = 0; kind < segment_rules.size(); ++kind) {
				const auto& rule = segment_rules[kind];
				// Only the rule's own length is compared, because a name that fills all 8 bytes
				// has no terminator.
				const bool name_matches = std::memcmp(rule.name.data(), section.name, rule.name.size()) == 0;
				if (name_matches && (section.characteristics & rule.required) == rule.required) {
					// A later section of the same kind replaces an earlier one; a kind without a
					// section keeps its value-initialised entry.
					segments[kind] = {a_base, a_base + section.virtual_address, section.virtual_size};
					break;
				}
			}
		}
		return segments;
	}
} // namespace REL
