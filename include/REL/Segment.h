#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace REL
{
	enum class SegmentKind : std::size_t
	{
		text_exec,
		idata,
		rdata,
		data,
		pdata,
		tls,
		text_write,
		gfids,
		total
	};

	inline constexpr std::size_t segment_count = static_cast<std::size_t>(SegmentKind::total);

	// One section of the loaded executable; all zero when it was not found.
	struct Segment
	{
		std::uintptr_t module_base{0};
		std::uintptr_t address{0};
		std::size_t size{0};

		friend constexpr bool operator==(const Segment&, const Segment&) noexcept = default;
	};

	using Segments = std::array<Segment, segment_count>;

	// Reads the section table of an image mapped at a_base (in-memory PE headers). Only the first
	// eight section headers are examined; each fills the first segment kind whose name it begins
	// with and whose characteristic bits it carries; a later match overwrites an earlier one.
	[[nodiscard]] Segments find_segments(std::uintptr_t a_base) noexcept;
} // namespace REL
