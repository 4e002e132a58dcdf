#include "log/LabelLayout.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <tuple>

namespace tcmwd::check
{
	namespace
	{
		// DejaVu Sans's advance widths of the characters from the blank to the tilde, in thousandths of
		// an em; any other character is taken as a whole em (the widest a Latin or CJK letter gets).
		constexpr std::array<int, 95> advance{
		    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361,  318, 337, 636, 636, 636,
		    636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531, 1000, 684, 686, 698, 770, 632,
		    575, 775, 752, 295, 295, 656, 557, 863, 748, 787, 603, 787, 695, 635,  611, 732, 684, 989, 685,
		    611, 685, 390, 337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352,  635, 634, 278, 278, 579,
		    278, 974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592,  525, 636, 337, 636, 838,
		};
		constexpr int whole_em = 1000;
		// For a font a little wider than DejaVu Sans, and for rounding in the browser.
		constexpr double spare_factor = 1.08;
		constexpr double spare_px = 2;
		constexpr std::string_view ellipsis = "\xE2\x80\xA6";

		[[nodiscard]] int advance_of(unsigned char a_byte) noexcept
		{
			if (a_byte >= 0x20 && a_byte < 0x7F) {
				return advance[a_byte - 0x20];
			}
			// A character beyond ASCII counts once, at its lead byte; continuation bytes count nothing.
			return (a_byte & 0xC0) == 0x80 ? 0 : whole_em;
		}

		[[nodiscard]] double width_of(int a_thousandths) noexcept
		{
			return a_thousandths * label_font_px / whole_em * spare_factor + spare_px;
		}

		[[nodiscard]] bool inside(const LabelRequest& a_label, LabelAnchor a_anchor, double a_width) noexcept
		{
			const auto [first, last] = label_extent(a_label, a_anchor, a_width);
			return first >= 0 && last <= a_width;
		}

		// Apart at both widths, in the same order at both.
		[[nodiscard]] bool apart(const LabelRequest& a_one, LabelAnchor a_one_anchor, const LabelRequest& a_other,
		                         LabelAnchor a_other_anchor, double a_min_width, double a_max_width) noexcept
		{
			bool before = true;
			bool after = true;
			for (const double width : {a_min_width, a_max_width}) {
				const auto one = label_extent(a_one, a_one_anchor, width);
				const auto other = label_extent(a_other, a_other_anchor, width);
				before = before && one.second + label_gap_px <= other.first;
				after = after && other.second + label_gap_px <= one.first;
			}
			return before || after;
		}
	} // namespace

	double label_width(std::string_view a_text) noexcept
	{
		int total = 0;
		for (const char c : a_text) {
			total += advance_of(static_cast<unsigned char>(c));
		}
		return width_of(total);
	}

	std::string label_fitted(std::string_view a_text, double a_width)
	{
		if (label_width(a_text) <= a_width) {
			return std::string{a_text};
		}
		int total = 0;
		for (const char c : ellipsis) {
			total += advance_of(static_cast<unsigned char>(c));
		}
		// Whole characters, as many as fit beside the ellipsis.
		std::size_t end = 0;
		while (end < a_text.size()) {
			std::size_t next = end + 1;
			while (next < a_text.size() && (static_cast<unsigned char>(a_text[next]) & 0xC0) == 0x80) {
				++next;
			}
			const int wider = total + advance_of(static_cast<unsigned char>(a_text[end]));
			if (width_of(wider) > a_width) {
				break;
			}
			total = wider;
			end = next;
		}
		return std::string{a_text.substr(0, end)} + std::string{ellipsis};
	}

	std::pair<double, double> label_extent(const LabelRequest& a_label, LabelAnchor a_anchor, double a_width) noexcept
	{
		const double mark = a_label.at * a_width;
		switch (a_anchor) {
		case LabelAnchor::after_mark:
			return {mark + label_offset_px, mark + label_offset_px + a_label.width};
		case LabelAnchor::before_mark:
			return {mark - label_offset_px - a_label.width, mark - label_offset_px};
		case LabelAnchor::right_edge:
			return {a_width - a_label.width, a_width};
		case LabelAnchor::left_edge:
			break;
		}
		return {0, a_label.width};
	}

	std::vector<LabelPlace> place_labels(std::span<const LabelRequest> a_labels, double a_min_width, double a_max_width)
	{
		// Each label on one side of its mark: after it where it fits, else before it, else at an edge.
		std::vector<LabelPlace> places(a_labels.size());
		for (std::size_t i = 0; i < a_labels.size(); ++i) {
			const auto& label = a_labels[i];
			const auto fits = [&](LabelAnchor a_anchor) {
				return inside(label, a_anchor, a_min_width) && inside(label, a_anchor, a_max_width);
			};
			places[i].anchor = fits(LabelAnchor::after_mark)    ? LabelAnchor::after_mark
			                   : fits(LabelAnchor::before_mark) ? LabelAnchor::before_mark
			                   : label.at >= 0.5                ? LabelAnchor::right_edge
			                                                    : LabelAnchor::left_edge;
		}
		// Labels after their marks from the right (of marks at one place, the last first), those before
		// their marks from the left: in a dense group each label then stands a lane above those beyond
		// it, and its leader runs down beside them, never through one.
		std::vector<std::size_t> order(a_labels.size());
		std::iota(order.begin(), order.end(), std::size_t{0});
		const auto rank = [&](std::size_t a_index) {
			const auto anchor = places[a_index].anchor;
			const double at = a_labels[a_index].at;
			const auto index = static_cast<double>(a_index);
			return anchor == LabelAnchor::after_mark ? std::tuple{static_cast<int>(anchor), -at, -index}
			                                         : std::tuple{static_cast<int>(anchor), at, index};
		};
		std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
		std::vector<std::vector<std::size_t>> lanes;
		for (const auto index : order) {
			const auto& label = a_labels[index];
			const auto anchor = places[index].anchor;
			const auto free = [&](const std::vector<std::size_t>& a_lane) {
				return std::all_of(a_lane.begin(), a_lane.end(), [&](std::size_t other) {
					return apart(label, anchor, a_labels[other], places[other].anchor, a_min_width, a_max_width);
				});
			};
			const auto lane = std::find_if(lanes.begin(), lanes.end(), free);
			places[index].lane = static_cast<std::size_t>(lane - lanes.begin());
			if (lane == lanes.end()) {
				lanes.emplace_back();
			}
			lanes[places[index].lane].push_back(index);
		}
		return places;
	}
} // namespace tcmwd::check
