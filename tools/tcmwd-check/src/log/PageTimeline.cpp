/*
 * Draws one activation report as HTML: four SVG rows (before, original, binding and final) above a
 * common time axis, then a table that says what became of each trigger. write_activation gets the
 * outcomes from activation_triggers, fits one axis to the times of all four lists, turns the
 * triggers into marks, and has write_row, write_axis and write_table append to the same string.
 * Positions along the time axis are percentages, so the rows stretch together, while the labels
 * are laid out in pixels between a least and a greatest width. The marks and row pointers refer to
 * the activation and its outcome rows, which must stay in place until the figure is written.
 */
#include "log/PageTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "log/ActivationTriggers.h"
#include "log/HtmlText.h"
#include "log/LabelLayout.h"
#include "log/LineKinds.h"
#include "log/LogText.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr double lane_height = 16;
		constexpr double top_room = 4;
		constexpr double text_descent = 4; // from a lane's foot to its labels' baseline
		constexpr double mark_room = 6;    // from the lowest lane to the row's line
		constexpr double below_line = 9;   // room for a mark's ring below the line
		constexpr double mark_radius = 4;
		constexpr double ring_radius = 7;
		constexpr double tick_gap = 12;
		constexpr double axis_height = 22;
		// Limits the steps, not the ticks: an axis of 20 steps has 21 ticks, one at each end.
		constexpr std::size_t max_ticks = 20;
		// A clip is seconds long: a time beyond this is drawn at the axis's end, and an axis no shorter
		// than a millisecond.
		constexpr double longest_drawn = 1e6;
		constexpr double shortest_drawn = 1e-3;

		struct Tick
		{
			double at;
			std::string label;
		};

		// From start to end in seconds; each tick at a fraction of the way.
		struct Axis
		{
			double start{0};
			double end{1};
			std::vector<Tick> ticks;

			// Needs end to be greater than start, which axis_for ensures. A time outside the axis
			// gives a value below 0 or above 1, so the callers clamp it.
			[[nodiscard]] double fraction(double a_seconds) const noexcept
			{
				return (a_seconds - start) / (end - start);
			}
		};

		// "0.25", "1", "12.5": a tick's seconds without trailing zeros.
		[[nodiscard]] std::string number_text(double a_value, int a_decimals)
		{
			auto text = fmt::format("{:.{}f}", a_value, a_decimals);
			// Zeros are removed only behind a decimal point; without this test "10" would become
			// "1". "12.50" loses its last zero, and "1.00" is cut to "1." and then loses the point
			// too.
			if (text.find('.') != std::string::npos) {
				text.erase(text.find_last_not_of('0') + 1);
				if (text.back() == '.') {
					text.pop_back();
				}
			}
			return text;
		}

		// The pixels a tick's label covers at the drawing's least width: the first begins at the left
		// edge, the last ends at the right one, the others stand centred on their tick.
		[[nodiscard]] std::pair<double, double> tick_extent(const Axis& a_axis, std::size_t a_index)
		{
			const double width = label_width(a_axis.ticks[a_index].label);
			const double at = a_axis.ticks[a_index].at * timeline_min_width;
			// The three cases here must agree with the text-anchor values write_axis gives its
			// labels; otherwise the check for overlap would measure places where the labels do not
			// stand.
			if (a_index == 0) {
				return {0, width};
			}
			if (a_index + 1 == a_axis.ticks.size()) {
				return {timeline_min_width - width, timeline_min_width};
			}
			return {at - width / 2, at + width / 2};
		}

		[[nodiscard]] bool ticks_apart(const Axis& a_axis)
		{
			// Comparing neighbours is enough, as the ticks are in order. The least width is the
			// tightest case: a wider drawing moves the ticks apart while the labels keep their
			// size.
			for (std::size_t i = 1; i < a_axis.ticks.size(); ++i) {
				if (tick_extent(a_axis, i - 1).second + tick_gap > tick_extent(a_axis, i).first) {
					return false;
				}
			}
			return true;
		}

		// From the tick at or before the first trigger to the first tick at or after the last, in steps
		// of 1, 2, 2.5 or 5 times a power of ten: the finest whose labels keep apart at the drawing's
		// least width, so that a dense group late in a clip gets the whole width. Triggers all at one
		// time are drawn from 0, and all at 0 over a second.
		[[nodiscard]] Axis axis_for(double a_first, double a_last)
		{
			// With no triggers at all the caller passes infinity and 0. last then becomes 1, first
			// is clamped to 1, and the test below sets it to 0, which gives an axis over the first
			// second. An upper bound of at least shortest_drawn also keeps the clamp of first
			// valid.
			const double last = a_last > 0 ? std::clamp(a_last, shortest_drawn, longest_drawn) : 1;
			double first = std::clamp(a_first, 0.0, last);
			// Triggers at one time, say all at 2.5, would leave no span to divide by. Starting
			// from 0 gives a span of 2.5.
			if (last - first < shortest_drawn) {
				first = 0;
			}
			const double span = last - first;
			const int top = static_cast<int>(std::floor(std::log10(span)));
			// Each factor comes with the decimals it needs beyond its power of ten: 2.5 times 0.1
			// is 0.25, which takes two decimals where 0.1 takes one.
			constexpr std::array<std::pair<double, int>, 4> factors{{{1.0, 0}, {2.0, 0}, {2.5, 1}, {5.0, 0}}};
			// Powers and factors both rise, so the steps are tried from the finest up and the
			// first that passes is the one wanted. For a span of 2.5, top is 0 and the powers run
			// from -3 to 1.
			for (int power = top - 3; power <= top + 1; ++power) {
				for (const auto& [factor, extra_decimal] : factors) {
					const double step = factor * std::pow(10.0, power);
					// The small amounts added here and subtracted in the next line absorb
					// rounding: 0.3 / 0.1 comes out just below 3 and would otherwise start a whole
					// step too early. For triggers from 0.3 to 1.25 and a step of 0.25, the start
					// is 0.25 and the count 4, so the axis ends at 1.25.
					const double start = std::floor(first / step + 1e-9) * step;
					const auto count = static_cast<std::size_t>(std::ceil((last - start) / step - 1e-9));
					// A count of 0 would divide by zero in the tick fractions below; too large a
					// count means that the step is too fine, and the next one is tried.
					if (count == 0 || count > max_ticks) {
						continue;
					}
					const int decimals = std::max(0, -power) + extra_decimal;
					Axis axis{start, start + static_cast<double>(count) * step, {}};
					for (std::size_t i = 0; i <= count; ++i) {
						// The fraction comes from the index rather than from the seconds, so the
						// first tick is exactly at 0 and the last exactly at 1.
						axis.ticks.push_back({static_cast<double>(i) / static_cast<double>(count),
						                      number_text(start + static_cast<double>(i) * step, decimals) + " s"});
					}
					if (ticks_apart(axis)) {
						return axis;
					}
				}
			}
			// Reached when no step kept its labels apart. The axis then runs between the bare ends
			// with a label at each, and these two are not checked for overlap.
			return Axis{first, last, {{0, number_text(first, 3) + " s"}, {1, number_text(last, 3) + " s"}}};
		}

		// Writes a fraction as an SVG length relative to the drawing's width, 0.25 as "25.000%".
		// Marks, leaders, grid lines and ticks all use it, so equal times line up across the
		// separate SVGs.
		[[nodiscard]] std::string percent(double a_fraction)
		{
			return fmt::format("{:.3f}%", std::clamp(a_fraction, 0.0, 1.0) * 100);
		}

		// These words end up in the page as class names, data-state and data-outcome values and in
		// the marks' tooltips, so changing one changes what styles or scripts can select. The
		// switch has no default, which lets a compiler that checks for it report an outcome not
		// handled.
		[[nodiscard]] std::string_view outcome_key(TriggerOutcome a_outcome) noexcept
		{
			switch (a_outcome) {
			case TriggerOutcome::rewritten:
				return "rewritten";
			case TriggerOutcome::failed:
				return "failed";
			case TriggerOutcome::not_rewritten:
				return "not-rewritten";
			case TriggerOutcome::unchanged:
				return "unchanged";
			case TriggerOutcome::only_before:
				return "only-before";
			case TriggerOutcome::only_final:
				return "only-final";
			case TriggerOutcome::from_binding:
				break;
			}
			return "from-binding";
		}

		// One mark to draw: where, how, and its label ("3 Attack": the pair's number, then the event).
		struct Mark
		{
			// Points into the activation's own list and owns nothing.
			const Trigger* trigger{nullptr};
			std::string classes;
			// A view of a string literal, from outcome_key or "original", so it needs no storage
			// here.
			std::string_view state;
			// Counts from 1 for the reader ("3", or "b2" in the binding row), while index counts
			// from 0. Empty in the original row, whose triggers are not paired.
			std::string number;
			std::string event; // as the label shows it, shortened where too wide
			std::size_t index{0};
			bool ringed{false}; // a failure
			LabelRequest request;
		};

		// key, name and empty go into the page without escaping, so they have to be fixed words
		// free of markup, never text from the log.
		struct TimelineRow
		{
			std::string_view key;
			std::string_view name;
			std::string_view empty; // what the row says when it has no trigger
			std::vector<Mark> marks;
		};

		[[nodiscard]] Mark mark_of(const Trigger& a_trigger, std::size_t a_index, const Axis& a_axis)
		{
			Mark mark;
			mark.trigger = &a_trigger;
			mark.index = a_index;
			// The time is cut to longest_drawn before it becomes a fraction, and the clamp then
			// keeps the mark on the drawing whatever the time was.
			mark.request.at =
			    std::clamp(a_axis.fraction(std::min(trigger_seconds(a_trigger.time), longest_drawn)), 0.0, 1.0);
			return mark;
		}

		// Call it once the number is set: the number takes room from the event and is part of the
		// measured width.
		void finish_label(Mark& a_mark)
		{
			const auto lead = a_mark.number.empty() ? std::string{} : a_mark.number + " ";
			// The room is the least drawing width less the offset on both sides and the number, so
			// that even the longest label fits the narrowest drawing.
			const double room = timeline_min_width - 2 * label_offset_px - label_width(lead);
			a_mark.event = label_fitted(a_mark.trigger->event, room);
			// Measured after the shortening, so that place_labels works with the text really
			// drawn. The full event stays in the mark's tooltip and in the table.
			a_mark.request.width = label_width(lead + a_mark.event);
		}

		// Goes together with label_x. Beside a mark the label is shifted by the offset, to the
		// left with a negative dx; at an edge it has no shift, because label_x already gives the
		// edge itself.
		[[nodiscard]] std::string anchor_attributes(LabelAnchor a_anchor)
		{
			switch (a_anchor) {
			case LabelAnchor::after_mark:
				return fmt::format("dx=\"{}\" text-anchor=\"start\"", label_offset_px);
			case LabelAnchor::before_mark:
				return fmt::format("dx=\"{}\" text-anchor=\"end\"", -label_offset_px);
			case LabelAnchor::right_edge:
				return "text-anchor=\"end\"";
			case LabelAnchor::left_edge:
				break;
			}
			return "text-anchor=\"start\"";
		}

		// A label at an edge leaves its mark's position, so x is the drawing's side and not the
		// time. The mark's leader and dot stay at the time.
		[[nodiscard]] std::string label_x(const Mark& a_mark, LabelAnchor a_anchor)
		{
			switch (a_anchor) {
			case LabelAnchor::right_edge:
				return "100%";
			case LabelAnchor::left_edge:
				return "0";
			case LabelAnchor::after_mark:
			case LabelAnchor::before_mark:
				break;
			}
			return percent(a_mark.request.at);
		}

		void write_row(const TimelineRow& a_row, const Axis& a_axis, std::string& a_out)
		{
			std::vector<LabelRequest> requests;
			for (const auto& mark : a_row.marks) {
				requests.push_back(mark.request);
			}
			// The result is read by the marks' own index, so the requests must keep their order.
			// Both widths are given because the row stretches with the page and one placement has
			// to serve every width between them.
			const auto places = place_labels(requests, timeline_min_width, timeline_max_width);
			// At least one lane, so that a row without marks has room for its words.
			std::size_t lanes = 1;
			for (const auto& place : places) {
				lanes = std::max(lanes, place.lane + 1);
			}
			// One lane gives a line at 4 + 16 + 6 = 26 and a height of 35; two lanes give 42 and
			// 51.
			const double line_y = top_room + static_cast<double>(lanes) * lane_height + mark_room;
			const double height = line_y + below_line;
			// Lanes count upwards from the line while y grows downwards. With two lanes, lane 0
			// has its foot at 36, next to the line, and lane 1 at 20.
			const auto lane_foot = [&](std::size_t a_lane) {
				return top_room + static_cast<double>(lanes - a_lane) * lane_height;
			};

			a_out +=
			    fmt::format("<div class=\"row-name\">{}</div>\n<svg class=\"row\" data-row=\"{}\" data-lanes=\"{}\" "
			                "width=\"100%\" height=\"{}\" role=\"img\" aria-label=\"{}\">\n",
			                a_row.name, a_row.key, lanes, height, a_row.name);
			// Each row draws the axis's ticks over its full height, so that a mark in any row can
			// be followed down to its time.
			for (const auto& tick : a_axis.ticks) {
				a_out += fmt::format("<line class=\"grid\" x1=\"{0}\" y1=\"0\" x2=\"{0}\" y2=\"{1}\"/>",
				                     percent(tick.at), height);
			}
			a_out += fmt::format("\n<line class=\"base\" x1=\"0\" y1=\"{0}\" x2=\"100%\" y2=\"{0}\"/>\n", line_y);
			if (a_row.marks.empty()) {
				a_out += fmt::format("<text class=\"label empty\" x=\"0\" y=\"{}\">{}</text>\n",
				                     lane_foot(0) - text_descent, a_row.empty);
			}
			// The leaders first, so that every label's halo covers those that pass behind it.
			a_out += "<g class=\"leaders\">";
			for (std::size_t i = 0; i < a_row.marks.size(); ++i) {
				const auto x = percent(a_row.marks[i].request.at);
				a_out += fmt::format("<line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\"/>", x, line_y - mark_radius,
				                     lane_foot(places[i].lane) - 1);
			}
			a_out += "</g>\n";
			for (std::size_t i = 0; i < a_row.marks.size(); ++i) {
				const auto& mark = a_row.marks[i];
				const auto& trigger = *mark.trigger;
				const auto x = percent(mark.request.at);
				// The tooltip and the data attributes hold the trigger in full, since the label
				// may be shortened. Text from the log is escaped here because it stands in
				// attributes and in the title. In the paired and binding rows, data-index is the
				// same number as on the trigger's row in the table.
				a_out +=
				    fmt::format("<g class=\"mark {}\" data-row=\"{}\" data-state=\"{}\" data-index=\"{}\" "
				                "data-time=\"{}\" data-event=\"{}\"{}><title>{} ({})</title>",
				                mark.classes, a_row.key, mark.state, mark.index, html_escaped(trigger.time),
				                html_escaped(trigger.event),
				                trigger.payload ? fmt::format(" data-payload=\"{}\"", html_escaped(*trigger.payload))
				                                : std::string{},
				                html_escaped(trigger_text(trigger)), mark.state);
				// Comes before the dot because SVG paints in document order, so the dot lies on
				// top of the ring.
				if (mark.ringed) {
					a_out +=
					    fmt::format("<circle class=\"ring\" cx=\"{}\" cy=\"{}\" r=\"{}\"/>", x, line_y, ring_radius);
				}
				a_out += fmt::format("<circle class=\"dot\" cx=\"{}\" cy=\"{}\" r=\"{}\"/>", x, line_y, mark_radius);
				a_out += fmt::format("<text class=\"label\" x=\"{}\" y=\"{}\" {}>", label_x(mark, places[i].anchor),
				                     lane_foot(places[i].lane) - text_descent, anchor_attributes(places[i].anchor));
				if (!mark.number.empty()) {
					a_out += fmt::format("<tspan class=\"n\">{}</tspan> ", mark.number);
				}
				a_out += fmt::format("<tspan class=\"field\">{}</tspan></text></g>\n", html_escaped(mark.event));
			}
			a_out += "</svg>\n";
		}

		void write_axis(const Axis& a_axis, std::string& a_out)
		{
			// The empty name cell takes the place that a row's name has above, so that the axis
			// has the same two parts as the rows it belongs to.
			a_out += fmt::format("<div class=\"row-name\"></div>\n<svg class=\"axis\" width=\"100%\" height=\"{}\" "
			                     "data-start=\"{}\" data-end=\"{}\" aria-label=\"time in seconds from {}\">\n"
			                     "<line class=\"base\" x1=\"0\" y1=\"1\" x2=\"100%\" y2=\"1\"/>",
			                     axis_height, a_axis.start, a_axis.end, a_axis.ticks.front().label);
			for (std::size_t i = 0; i < a_axis.ticks.size(); ++i) {
				const auto& tick = a_axis.ticks[i];
				const auto x = percent(tick.at);
				// The outer labels are anchored inwards so that they do not run over the drawing's
				// sides. Keep this in step with tick_extent.
				const std::string_view anchor = i == 0 ? "start" : i + 1 == a_axis.ticks.size() ? "end" : "middle";
				a_out += fmt::format("<line class=\"tick\" x1=\"{0}\" y1=\"1\" x2=\"{0}\" y2=\"6\"/>"
				                     "<text class=\"tick\" x=\"{0}\" y=\"18\" text-anchor=\"{1}\">{2}</text>",
				                     x, anchor, tick.label);
			}
			a_out += "\n</svg>\n";
		}

		// A null trigger means that the pair has nothing on this side, which the cell says in
		// words instead of staying blank.
		[[nodiscard]] std::string trigger_cell(const Trigger* a_trigger)
		{
			if (a_trigger == nullptr) {
				return "<td class=\"none\">none</td>";
			}
			return fmt::format("<td>{}{}</td>", html_field(a_trigger->event),
			                   a_trigger->payload ? fmt::format(" <span class=\"payload\">with payload {}</span>",
			                                                    html_field(*a_trigger->payload))
			                                      : std::string{});
		}

		// The failure's meaning with what its line held isolated, or the reader's own words.
		[[nodiscard]] std::string meaning_html(const TriggerRow& a_row)
		{
			// With a cause, the text is built in html_form and goes in as it is; the reader's own
			// words are plain text and still need html_field.
			if (a_row.cause) {
				return explained(a_row.cause->kind, a_row.cause->message, line_kind(a_row.cause->kind).meaning,
				                 html_form);
			}
			return html_field(a_row.meaning);
		}

		[[nodiscard]] std::string outcome_cell(const TriggerRow& a_row)
		{
			const auto cause =
			    a_row.cause ? fmt::format("<code>{}</code>: ", html_field(a_row.cause->message)) : std::string{};
			switch (a_row.outcome) {
			case TriggerOutcome::rewritten:
				return "<td class=\"outcome rewritten\">rewritten</td>";
			case TriggerOutcome::failed:
				return fmt::format("<td class=\"outcome failed\">failed: {}{}</td>", cause, meaning_html(a_row));
			// Has an outcome key of its own but shares the class "failed", so its cell looks like
			// a failure. It names no log line, only the meaning.
			case TriggerOutcome::not_rewritten:
				return fmt::format("<td class=\"outcome failed\">not rewritten: {}</td>", meaning_html(a_row));
			case TriggerOutcome::unchanged:
				return "<td class=\"outcome\">unchanged: its event carries no prefix</td>";
			case TriggerOutcome::only_before:
				return "<td class=\"outcome\">gone: no final trigger at its place</td>";
			case TriggerOutcome::only_final:
				return "<td class=\"outcome\">added during activation</td>";
			case TriggerOutcome::from_binding:
				break;
			}
			return "<td class=\"outcome\">made from an annotation</td>";
		}

		[[nodiscard]] std::string time_cell(const TriggerRow& a_row)
		{
			// The times are compared as the log wrote them, not as numbers, so two spellings of
			// one time would both be shown.
			if (a_row.before && a_row.final && a_row.before->time != a_row.final->time) {
				return fmt::format("<td>{} <span class=\"payload\">(before: {})</span></td>",
				                   html_field(a_row.final->time), html_field(a_row.before->time));
			}
			// The final time goes first, then the one before, then the binding's. For an
			// annotation the report skipped all three are null, and the cell stays empty.
			const auto* trigger = a_row.final ? a_row.final : a_row.before ? a_row.before : a_row.binding;
			return fmt::format("<td>{}</td>", trigger ? html_field(trigger->time) : std::string{});
		}

		void write_table(std::span<const TriggerRow> a_rows, std::string& a_out)
		{
			a_out +=
			    "<table class=\"triggers\">\n<colgroup><col class=\"n\"><col class=\"time\"><col class=\"trigger\">"
			    "<col class=\"trigger\"><col></colgroup>\n<tr><th>#</th><th>time (s)</th><th>before activation</th>"
			    "<th>final</th><th>what happened</th></tr>\n";
			for (const auto& row : a_rows) {
				const auto outcome = outcome_key(row.outcome);
				// A binding trigger has no before and final side, so one cell spans both columns.
				// Where the report skipped the annotation there is no trigger to show: the row
				// says so and has a dash for its number.
				if (row.is_binding()) {
					const auto what =
					    row.binding
					        ? fmt::format("from the binding: {}{}", html_field(row.binding->event),
					                      row.binding->payload ? fmt::format(" <span class=\"payload\">with payload "
					                                                         "{}</span>",
					                                                         html_field(*row.binding->payload))
					                                           : std::string{})
					        : std::string{"from the binding: an annotation the report skipped"};
					a_out += fmt::format("<tr class=\"trigger binding\" data-row=\"binding\" data-index=\"{}\" "
					                     "data-outcome=\"{}\" data-time=\"{}\"><td class=\"n\">{}</td>{}<td "
					                     "colspan=\"2\">{}</td>{}</tr>\n",
					                     row.index, outcome, row.binding ? html_escaped(row.binding->time) : "",
					                     row.binding ? fmt::format("b{}", row.index + 1) : "&#8211;", time_cell(row),
					                     what, outcome_cell(row));
					continue;
				}
				// A pair row must have at least one of its two sides, as the time is read from it
				// below without a further test.
				const auto* timed = row.final ? row.final : row.before;
				// The colour class repeats after pair_colours rows and is worked out just as for
				// the marks, so the swatch matches the dots with the same number.
				a_out +=
				    fmt::format("<tr class=\"trigger pair-{}\" data-row=\"pair\" data-index=\"{}\" "
				                "data-outcome=\"{}\" data-time=\"{}\"><td class=\"n\"><svg class=\"swatch\" "
				                "width=\"10\" height=\"10\" aria-hidden=\"true\"><circle cx=\"5\" cy=\"5\" "
				                "r=\"4\"/></svg> {}</td>{}{}{}{}</tr>\n",
				                row.index % pair_colours, row.index, outcome, html_escaped(timed->time), row.index + 1,
				                time_cell(row), trigger_cell(row.before), trigger_cell(row.final), outcome_cell(row));
			}
			a_out += "</table>\n";
		}
	} // namespace

	// Appends one whole figure to a_out. a_which names the activation in a data attribute and is
	// not escaped, so it must be a plain word; a_prefix goes to activation_triggers, which settles
	// the outcomes.
	void write_activation(const Activation& a_activation, std::string_view a_which, std::string_view a_prefix,
	                      std::string& a_out)
	{
		// Must not change while the figure is built, since pair_rows and binding_rows below point
		// into it.
		const auto rows = activation_triggers(a_activation, a_prefix);
		// Stays infinite when no list holds a trigger; axis_for copes with that, and the note
		// below the drawing is then left out.
		double first = std::numeric_limits<double>::infinity();
		double last = 0;
		for (const auto* list :
		     {&a_activation.pre, &a_activation.original, &a_activation.binding, &a_activation.final}) {
			for (const auto& trigger : *list) {
				const auto seconds = trigger_seconds(trigger.time);
				first = std::min(first, seconds);
				last = std::max(last, seconds);
			}
		}
		const auto axis = axis_for(first, last);

		// The trigger at one index before and the one at that index in the final list share a row,
		// so the longer list sets the size: 3 before and 5 final need 5 slots. The slots start as
		// null and are read without a test, so there must be a row for every index of either list.
		std::vector<const TriggerRow*> pair_rows(std::max(a_activation.pre.size(), a_activation.final.size()));
		std::vector<const TriggerRow*> binding_rows(a_activation.binding.size());
		for (const auto& row : rows) {
			if (!row.is_binding()) {
				// A binding row without a trigger, an annotation the report skipped, gets no slot
				// and so no mark; only the table shows it.
				pair_rows[row.index] = &row;
			} else if (row.binding) {
				binding_rows[row.index] = &row;
			}
		}
		// Used for both the before and the final list, so that the two triggers of a pair get the
		// same number, colour and state in both rows.
		const auto pair_marks = [&](const std::vector<Trigger>& a_list) {
			std::vector<Mark> marks;
			for (std::size_t i = 0; i < a_list.size(); ++i) {
				auto mark = mark_of(a_list[i], i, axis);
				const auto& row = *pair_rows[i];
				mark.state = outcome_key(row.outcome);
				mark.classes = fmt::format("pair-{} {}", i % pair_colours, mark.state);
				mark.number = std::to_string(i + 1);
				mark.ringed = row.is_failure();
				finish_label(mark);
				marks.push_back(std::move(mark));
			}
			return marks;
		};
		std::vector<TimelineRow> drawn;
		// A report that had no trigger array at all is told apart from one whose array was empty.
		drawn.push_back(
		    {"pre", "before", a_activation.pre_absent ? "no trigger array" : "none", pair_marks(a_activation.pre)});
		// The original triggers are drawn for comparison only: they have no number, outcome or
		// ring, and no row in the table.
		TimelineRow original{"original", "original", "none", {}};
		for (std::size_t i = 0; i < a_activation.original.size(); ++i) {
			auto mark = mark_of(a_activation.original[i], i, axis);
			mark.state = "original";
			mark.classes = "original";
			finish_label(mark);
			original.marks.push_back(std::move(mark));
		}
		drawn.push_back(std::move(original));
		TimelineRow binding{"binding", "binding", "none", {}};
		for (std::size_t i = 0; i < a_activation.binding.size(); ++i) {
			auto mark = mark_of(a_activation.binding[i], i, axis);
			const auto& row = *binding_rows[i];
			mark.state = outcome_key(row.outcome);
			mark.classes = fmt::format("binding {}", mark.state);
			// The "b" keeps these numbers apart from the pairs' and matches the first column of
			// the table.
			mark.number = fmt::format("b{}", i + 1);
			mark.ringed = row.is_failure();
			finish_label(mark);
			binding.marks.push_back(std::move(mark));
		}
		drawn.push_back(std::move(binding));
		drawn.push_back({"final", "final", "none", pair_marks(a_activation.final)});

		// Counted over all four rows before anything is written, because the total stands in the
		// figure's opening tag. A paired trigger counts once in each row it is drawn in.
		std::size_t marks = 0;
		for (const auto& drawn_row : drawn) {
			marks += drawn_row.marks.size();
		}
		a_out += fmt::format("<figure class=\"activation\" data-activation=\"{}\" data-marks=\"{}\">\n"
		                     "<div class=\"timeline\"><div class=\"rows\">\n",
		                     a_which, marks);
		for (const auto& drawn_row : drawn) {
			write_row(drawn_row, axis, a_out);
		}
		write_axis(axis, a_out);
		a_out += "</div></div>\n";
		// The axis may begin well after 0, which the eye can miss, so the note gives its range and
		// the first trigger's time with up to six decimals.
		if (std::isfinite(first)) {
			a_out += fmt::format("<p class=\"axis-note\" data-first=\"{}\">The axis runs from {} to {}; the first "
			                     "trigger at {} s.</p>\n",
			                     first, axis.ticks.front().label, axis.ticks.back().label, number_text(first, 6));
		}
		write_table(rows, a_out);
		a_out += "</figure>\n";
	}

	// The page's counterpart of trigger_text, with the same wording. Each field goes through
	// html_field on its own, so the words between them stay outside whatever it puts around a
	// field.
	std::string trigger_html(const Trigger& a_trigger)
	{
		return a_trigger.payload ? fmt::format("{}: {} with payload {}", html_field(a_trigger.time),
		                                       html_field(a_trigger.event), html_field(*a_trigger.payload))
		                         : fmt::format("{}: {}", html_field(a_trigger.time), html_field(a_trigger.event));
	}
} // namespace tcmwd::check
