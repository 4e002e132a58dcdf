#pragma once

// One activation on the log page: its timeline (a row of marks for the triggers before activation, the
// original ones, the binding's and the final ones, over one time axis in seconds, as wide as the page),
// and beside it the table of its triggers in time order with what happened to each.

#include <string>
#include <string_view>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	// The drawing's width at the least and at the most (the page's style holds it there): its labels
	// are placed to stay apart and whole at every width between.
	inline constexpr double timeline_min_width = 480;
	inline constexpr double timeline_max_width = 2400;

	// The pairs of a trigger before activation and its final trigger show in the same colour, one of
	// this many; their number tells the pairs of one colour apart.
	inline constexpr std::size_t pair_colours = 10;

	// "0.5: Attack with payload hit" for the page, each field isolated (html_field).
	[[nodiscard]] std::string trigger_html(const Trigger& a_trigger);

	void write_activation(const Activation& a_activation, std::string_view a_which, std::string_view a_prefix,
	                      std::string& a_out);
} // namespace tcmwd::check
