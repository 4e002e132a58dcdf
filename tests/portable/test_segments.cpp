/*
 * Checks how REL::find_segments turns a PE section table into segments indexed by kind, without
 * loading a real module. image_with writes a minimal set of headers into a byte vector, and each
 * test passes the vector's address as the module base, so the vector has to stay alive until the
 * search is done. The expected addresses are that base plus a section's virtual address, and
 * nothing is stored there: they lie beyond the buffer and are compared, not read. A kind that no
 * section filled is expected to equal a default REL::Segment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "REL/Segment.h"

namespace
{
	// Permission bits as the PE format defines them for a section header's characteristics. Only
	// .text has two kinds, and these bits decide between them.
	constexpr std::uint32_t executable = 0x20000000;
	constexpr std::uint32_t readable = 0x40000000;
	constexpr std::uint32_t writable = 0x80000000;

	struct Section
	{
		// At most 8 bytes reach the header; a shorter name is padded by the zeroed buffer, while
		// ".textbss" fills the field and leaves no terminator.
		std::string name;
		std::uint32_t virtual_address;
		std::uint32_t virtual_size;
		std::uint32_t characteristics;
	};

	// Just the headers of an image, laid out as the loader maps them.
	std::vector<std::uint8_t> image_with(const std::vector<Section>& a_sections, std::uint16_t a_optionalSize = 0xF0)
	{
		// Where the NT headers begin. The loader format keeps this offset at 0x3C of the DOS
		// header, so a reader must follow it instead of assuming a position.
		constexpr std::uint32_t nt_offset = 0x80;
		// Fields not written below read as zero. With the default optional header, ten sections
		// end at 0x188 + 10 * 40 = 0x318, well inside the buffer.
		std::vector<std::uint8_t> image(0x1000, 0);
		std::memcpy(image.data() + 0x3C, &nt_offset, 4);
		const auto count = static_cast<std::uint16_t>(a_sections.size());
		std::memcpy(image.data() + nt_offset, "PE\0\0", 4);
		// Both counts are positions in the file header, which follows the 4-byte signature: the
		// number of sections at 2 and the optional header's size at 16.
		std::memcpy(image.data() + nt_offset + 4 + 2, &count, 2);
		std::memcpy(image.data() + nt_offset + 4 + 16, &a_optionalSize, 2);
		// 0x18 is the signature (4) plus the file header (20). With the default size the table
		// starts at 0x80 + 0x18 + 0xF0 = 0x188.
		auto header = image.data() + nt_offset + 0x18 + a_optionalSize;
		for (const auto& section : a_sections) {
			std::memcpy(header, section.name.data(), std::min<std::size_t>(section.name.size(), 8));
			std::memcpy(header + 8, &section.virtual_size, 4);
			std::memcpy(header + 12, &section.virtual_address, 4);
			std::memcpy(header + 36, &section.characteristics, 4);
			header += 40;
		}
		return image;
	}

	REL::Segment segment(const REL::Segments& a_segments, REL::SegmentKind a_kind)
	{
		// The enumerator's value is the index, so reordering the kinds moves the segments with
		// them.
		return a_segments[static_cast<std::size_t>(a_kind)];
	}
} // namespace

TEST(Segments, EachSectionFillsItsKind)
{
	auto image = image_with({
	    {".text", 0x1000, 0x5000, executable | readable},
	    {".idata", 0x6000, 0x100, readable},
	    {".rdata", 0x7000, 0x200, readable},
	    {".data", 0x8000, 0x300, readable | writable},
	    {".pdata", 0x9000, 0x400, readable},
	    {".tls", 0xA000, 0x10, readable | writable},
	    {".gfids", 0xB000, 0x20, readable},
	});
	const auto base = reinterpret_cast<std::uintptr_t>(image.data());
	const auto segments = REL::find_segments(base);
	EXPECT_EQ(segment(segments, REL::SegmentKind::text_exec), (REL::Segment{base, base + 0x1000, 0x5000}));
	EXPECT_EQ(segment(segments, REL::SegmentKind::idata), (REL::Segment{base, base + 0x6000, 0x100}));
	EXPECT_EQ(segment(segments, REL::SegmentKind::rdata), (REL::Segment{base, base + 0x7000, 0x200}));
	EXPECT_EQ(segment(segments, REL::SegmentKind::data), (REL::Segment{base, base + 0x8000, 0x300}));
	EXPECT_EQ(segment(segments, REL::SegmentKind::pdata), (REL::Segment{base, base + 0x9000, 0x400}));
	EXPECT_EQ(segment(segments, REL::SegmentKind::tls), (REL::Segment{base, base + 0xA000, 0x10}));
	EXPECT_EQ(segment(segments, REL::SegmentKind::gfids), (REL::Segment{base, base + 0xB000, 0x20}));
	// The one .text section is executable, so it went to text_exec and left this kind empty.
	EXPECT_EQ(segment(segments, REL::SegmentKind::text_write), REL::Segment{});
}

TEST(Segments, TextRowsNeedTheirPermissionAndMatchByPrefix)
{
	struct Case
	{
		const char* what;
		Section section;
		REL::Segment text_exec; // relative to base
		REL::Segment text_write;
	};
	const Case cases[] = {
	    {"executable and writable: the first row wins",
	     {".text", 0x1000, 0x10, executable | writable},
	     {1, 0x1000, 0x10},
	     {}},
	    {"writable only", {".text", 0x1000, 0x10, writable}, {}, {1, 0x1000, 0x10}},
	    {"neither", {".text", 0x1000, 0x10, readable}, {}, {}},
	    {".textbss begins with .text", {".textbss", 0x2000, 0x20, executable | writable}, {1, 0x2000, 0x20}, {}},
	    {".tex is too short", {".tex", 0x2000, 0x20, executable}, {}, {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		auto image = image_with({c.section});
		const auto base = reinterpret_cast<std::uintptr_t>(image.data());
		// A nonzero module_base in the table merely marks a segment as expected: {1, 0x1000, 0x10}
		// becomes {base, base + 0x1000, 0x10}, while {} stays empty. The real base is known only
		// once the image exists.
		const auto rebase = [&](REL::Segment s) {
			return s.module_base ? REL::Segment{base, base + s.address, s.size} : REL::Segment{};
		};
		const auto segments = REL::find_segments(base);
		EXPECT_EQ(segment(segments, REL::SegmentKind::text_exec), rebase(c.text_exec));
		EXPECT_EQ(segment(segments, REL::SegmentKind::text_write), rebase(c.text_write));
	}
}

TEST(Segments, OnlyTheFirstEightSectionsCountAndLaterMatchesOverwrite)
{
	auto image = image_with({
	    {".text", 0x1000, 0x10, executable},
	    {".data", 0x2000, 0x10, writable},
	    {".junk1", 0x3000, 0x10, readable},
	    {".junk2", 0x4000, 0x10, readable},
	    {".junk3", 0x5000, 0x10, readable},
	    {".junk4", 0x6000, 0x10, readable},
	    {".junk5", 0x7000, 0x10, readable},
	    {".text", 0x8000, 0x80, executable}, // eighth: overwrites the first
	    {".rdata", 0x9000, 0x10, readable},  // ninth: never examined
	    {".text", 0xA000, 0x10, executable},
	});
	const auto base = reinterpret_cast<std::uintptr_t>(image.data());
	const auto segments = REL::find_segments(base);
	EXPECT_EQ(segment(segments, REL::SegmentKind::text_exec), (REL::Segment{base, base + 0x8000, 0x80}));
	// The ninth section is past the limit, so its kind stays empty; for the same reason the tenth,
	// another .text, did not replace the eighth above.
	EXPECT_EQ(segment(segments, REL::SegmentKind::rdata), REL::Segment{});
	EXPECT_EQ(segment(segments, REL::SegmentKind::data), (REL::Segment{base, base + 0x2000, 0x10}));
}

TEST(Segments, SectionTableFollowsTheOptionalHeaderWhateverItsSize)
{
	// The smaller header moves the table to 0x80 + 0x18 + 0x70 = 0x108. A search with 0xF0 built
	// in would look at 0x188 and find zeros.
	auto image = image_with({{".text", 0x1000, 0x10, executable}}, 0x70);
	const auto base = reinterpret_cast<std::uintptr_t>(image.data());
	EXPECT_EQ(segment(REL::find_segments(base), REL::SegmentKind::text_exec),
	          (REL::Segment{base, base + 0x1000, 0x10}));
}
