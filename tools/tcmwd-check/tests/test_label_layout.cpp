// The timeline's labels: apart and inside the drawing at every width the page allows, each beside its
// own mark where it fits, a dense group as a staircase in time order.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Utf8.h"
#include "log/LabelLayout.h"
#include "log/PageTimeline.h"

using namespace tcmwd::check;

namespace
{
	constexpr double min_width = timeline_min_width;
	constexpr double max_width = timeline_max_width;

	// Every label inside [0, a_width] and apart from the others of its lane.
	void expect_sound(std::span<const LabelRequest> a_labels, std::span<const LabelPlace> a_places, double a_width,
	                  std::string_view a_case)
	{
		for (std::size_t i = 0; i < a_labels.size(); ++i) {
			const auto [first, last] = label_extent(a_labels[i], a_places[i].anchor, a_width);
			EXPECT_GE(first, 0) << a_case << " label " << i << " at " << a_width;
			EXPECT_LE(last, a_width) << a_case << " label " << i << " at " << a_width;
			for (std::size_t j = i + 1; j < a_labels.size(); ++j) {
				if (a_places[i].lane != a_places[j].lane) {
					continue;
				}
				const auto other = label_extent(a_labels[j], a_places[j].anchor, a_width);
				EXPECT_TRUE(last + label_gap_px <= other.first || other.second + label_gap_px <= first)
				    << a_case << ": labels " << i << " and " << j << " meet at " << a_width;
			}
		}
	}
} // namespace

// Sparse, dense and mixed rows, with names of every length a row gets: sound at the least and the
// most width and at widths between.
TEST(LabelLayout, ApartAndInsideAtEveryWidth)
{
	std::mt19937 random{20261231};
	std::uniform_real_distribution<double> place{0, 1};
	std::uniform_int_distribution<int> length{1, 36}; // the widest a row draws: callers shorten longer names
	for (int round = 0; round < 300; ++round) {
		std::vector<LabelRequest> labels;
		const auto count = 1 + round % 60;
		const double cluster = place(random);
		for (int i = 0; i < count; ++i) {
			// Half of them crowd into a twentieth of the row.
			const double at = i % 2 == 0 ? place(random) : std::min(1.0, cluster + place(random) / 20);
			labels.push_back({at, label_width(std::string(static_cast<std::size_t>(length(random)), 'W'))});
		}
		for (const auto& label : labels) {
			ASSERT_LE(label.width, min_width);
		}
		const auto places = place_labels(labels, min_width, max_width);
		ASSERT_EQ(places.size(), labels.size());
		for (const double width : {min_width, 517.0, 800.0, 1333.0, max_width}) {
			expect_sound(labels, places, width, "round " + std::to_string(round));
		}
	}
}

TEST(LabelLayout, BesideItsMarkInTheLowestFreeLane)
{
	// Far apart: one lane, each after its mark.
	const std::vector<LabelRequest> sparse{{0.0, 60}, {0.3, 60}, {0.6, 60}};
	for (const auto& place : place_labels(sparse, min_width, max_width)) {
		EXPECT_EQ(place.lane, 0u);
		EXPECT_EQ(place.anchor, LabelAnchor::after_mark);
	}
	// Near the right edge a label goes before its mark; one too wide for either side, to the edge.
	const std::vector<LabelRequest> edges{{0.99, 100}, {0.5, 300}, {0.1, 300}};
	const auto places = place_labels(edges, min_width, max_width);
	EXPECT_EQ(places[0].anchor, LabelAnchor::before_mark);
	EXPECT_EQ(places[1].anchor, LabelAnchor::right_edge);
	EXPECT_EQ(places[2].anchor, LabelAnchor::after_mark);
	// Twelve marks in a few pixels: a staircase, the first mark's label on top, ties in array order.
	std::vector<LabelRequest> dense;
	for (int i = 0; i < 12; ++i) {
		dense.push_back({0.4 + (i < 2 ? 0 : i) * 0.001, 80});
	}
	const auto stairs = place_labels(dense, min_width, max_width);
	for (std::size_t i = 0; i < stairs.size(); ++i) {
		EXPECT_EQ(stairs[i].lane, 11 - i) << i;
		EXPECT_EQ(stairs[i].anchor, LabelAnchor::after_mark) << i;
	}
}

TEST(LabelLayout, WidthsAndShortenedNames)
{
	EXPECT_LT(label_width("iiii"), label_width("WWWW"));
	EXPECT_LT(label_width("Attack"), label_width("AttackHeavy"));
	// A character beyond ASCII counts once, as wide as any.
	EXPECT_NEAR(label_width("\xE4\xB8\xAD\xE4\xB8\xAD") - label_width("\xE4\xB8\xAD"),
	            label_width("@@") - label_width("@"), 1e-9);
	EXPECT_GE(label_width("\xE4\xB8\xAD"), label_width("W"));
	EXPECT_LT(label_width("\xE4\xB8\xAD"), 2 * label_width("W"));

	EXPECT_EQ(label_fitted("NPCAttack", 400), "NPCAttack");
	const std::string long_name = std::string(200, 'M') + "\xE4\xB8\xAD\xE4\xB8\xAD";
	for (const double width : {40.0, 200.0, min_width - 20}) {
		const auto fitted = label_fitted(long_name, width);
		EXPECT_LE(label_width(fitted), width) << width;
		EXPECT_TRUE(fitted.ends_with("\xE2\x80\xA6")) << width;
		EXPECT_EQ(valid_utf8(fitted), fitted) << width;
	}
	// Cut before a character of three bytes, never within it.
	const auto cut = label_fitted("ab\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", label_width("ab\xE4\xB8\xAD"));
	EXPECT_EQ(valid_utf8(cut), cut);
}
