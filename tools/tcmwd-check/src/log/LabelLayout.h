#pragma once

// Where a timeline's labels go. A label stands beside its mark, after it or before it, in the lowest
// lane where it keeps apart from every other label of its row; one too wide for either side goes to an
// edge. Marks sit at fractions of the drawing's width and labels are a fixed number of pixels wide, so
// the two move against each other as the page's width changes: the places are chosen to hold at every
// width from a_min_width to a_max_width (each gap is a linear function of the width, so holding at both
// ends is holding between them).
//
// The widths are estimates, from the advance widths of DejaVu Sans (the page's first font, and wider
// than the usual fallbacks) with some room to spare; the page's browser test measures the real ones.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tcmwd::check
{
	inline constexpr double label_font_px = 12;
	inline constexpr double label_gap_px = 6;    // between two labels of a lane
	inline constexpr double label_offset_px = 3; // between a mark and its label

	// The width of a_text in the timeline's font, a little more than any likely font needs.
	[[nodiscard]] double label_width(std::string_view a_text) noexcept;

	// a_text, shortened with an ellipsis where it would be wider than a_width.
	[[nodiscard]] std::string label_fitted(std::string_view a_text, double a_width);

	enum class LabelAnchor : std::uint8_t
	{
		after_mark,
		before_mark,
		right_edge,
		left_edge,
	};

	struct LabelRequest
	{
		double at{0};    // the mark's place, 0 to 1 of the drawing's width
		double width{0}; // of the label, in pixels, at most a_min_width
	};

	struct LabelPlace
	{
		LabelAnchor anchor{LabelAnchor::after_mark};
		std::size_t lane{0};
	};

	// Where each label of one row goes; the lanes used are one more than the highest lane.
	[[nodiscard]] std::vector<LabelPlace> place_labels(std::span<const LabelRequest> a_labels, double a_min_width,
	                                                   double a_max_width);

	// The pixels a label covers at a drawing width of a_width: [first, second].
	[[nodiscard]] std::pair<double, double> label_extent(const LabelRequest& a_label, LabelAnchor a_anchor,
	                                                     double a_width) noexcept;
} // namespace tcmwd::check
