#include "log/LogPage.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "base/Utf8.h"
#include "log/LogText.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view style = R"(
body { font-family: "DejaVu Sans", sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.2em; border-bottom: 1px solid #aaa; } h3 { font-size: 1.05em; }
table { border-collapse: collapse; margin: .5em 0; } td, th { border: 1px solid #ccc; padding: 2px 6px; text-align: left; vertical-align: top; }
section.clip { border: 1px solid #ddd; border-radius: 4px; padding: .2em 1em 1em; margin: 1em 0; }
.failed, .failure { color: #b00; } .rewritten { color: #06a; }
svg text { font-size: 11px; font-family: "DejaVu Sans", sans-serif; }
svg .row-name { font-weight: bold; } svg line.axis { stroke: #999; }
svg g.mark circle { fill: #666; } svg g.mark.rewritten circle { fill: #06a; } svg g.mark.failed circle { fill: #b00; }
svg g.mark.rewritten text { fill: #06a; } svg g.mark.failed text { fill: #b00; }
#filter { font-size: 1em; padding: 2px 4px; width: 20em; }
)";

		// Reads "#clip=NAME" or "#NAME"; typing into the field writes the fragment.
		constexpr std::string_view script = R"(
(function () {
  var input = document.getElementById('filter');
  var shown = document.getElementById('shown');
  function apply() {
    var wanted = input.value.trim().toLowerCase();
    var sections = document.querySelectorAll('section.clip');
    var count = 0;
    for (var i = 0; i < sections.length; ++i) {
      var hide = wanted !== '' && sections[i].getAttribute('data-clip').toLowerCase().indexOf(wanted) < 0;
      sections[i].hidden = hide;
      if (!hide) { ++count; }
    }
    shown.textContent = count + ' of ' + sections.length + ' clips shown';
    shown.setAttribute('data-shown', String(count));
  }
  function fromFragment() {
    var fragment = location.hash.slice(1);
    try { fragment = decodeURIComponent(fragment); } catch (e) {}
    input.value = fragment.indexOf('clip=') === 0 ? fragment.slice(5) : fragment;
    apply();
  }
  input.addEventListener('input', function () {
    history.replaceState(null, '', '#clip=' + encodeURIComponent(input.value));
    apply();
  });
  window.addEventListener('hashchange', fromFragment);
  fromFragment();
})();
)";

		constexpr int svg_width = 900;
		constexpr int label_room = 110; // for the row names
		constexpr int row_height = 56;

		[[nodiscard]] double seconds(std::string_view a_time)
		{
			double value = 0;
			const auto [ptr, ec] = std::from_chars(a_time.data(), a_time.data() + a_time.size(), value);
			return ec == std::errc{} && value >= 0 && value < 1e9 ? value : 0;
		}

		[[nodiscard]] bool still_prefixed(std::string_view a_event, std::string_view a_prefix)
		{
			return a_event.size() > a_prefix.size() && a_event.starts_with(a_prefix);
		}

		[[nodiscard]] bool unnamed(std::string_view a_event)
		{
			return a_event.starts_with("<no ");
		}

		struct Row
		{
			std::string_view name;
			const std::vector<Trigger>* list;
		};

		// How a mark is drawn: a trigger the fix-up rewrote, one it could not (its event still
		// carries the prefix after activation, or has no name), or a plain one.
		[[nodiscard]] std::string_view state_of(std::string_view a_row, std::size_t a_index,
		                                        const Activation& a_activation, std::string_view a_prefix)
		{
			const auto& pre = a_activation.pre;
			const auto& final = a_activation.final;
			const auto& event = a_row == "pre"       ? pre[a_index].event
			                    : a_row == "final"   ? final[a_index].event
			                    : a_row == "binding" ? a_activation.binding[a_index].event
			                                         : a_activation.original[a_index].event;
			if (unnamed(event)) {
				return "failed";
			}
			if (a_row == "pre" || a_row == "final") {
				const bool paired = a_index < pre.size() && a_index < final.size();
				if (paired && pre[a_index].event != final[a_index].event) {
					return "rewritten";
				}
				if (still_prefixed(a_row == "pre" ? pre[a_index].event : final[a_index].event, a_prefix) &&
				    (a_row == "final" || paired)) {
					return "failed";
				}
			}
			return "plain";
		}

		[[nodiscard]] std::size_t mark_count(const Activation& a_activation)
		{
			return a_activation.pre.size() + a_activation.original.size() + a_activation.binding.size() +
			       a_activation.final.size();
		}

		void timeline(const ActivationGroup& a_group, std::string_view a_which, std::string_view a_prefix,
		              std::string& a_out)
		{
			const auto& activation = a_group.first;
			const std::array rows{Row{"pre", &activation.pre}, Row{"original", &activation.original},
			                      Row{"binding", &activation.binding}, Row{"final", &activation.final}};
			double longest = 1;
			for (const auto& row : rows) {
				for (const auto& trigger : *row.list) {
					longest = std::max(longest, seconds(trigger.time));
				}
			}
			const int height = static_cast<int>(rows.size()) * row_height + 24;
			const int span = svg_width - label_room - 150;
			a_out += fmt::format("<svg class=\"timeline\" data-activation=\"{}\" data-marks=\"{}\" width=\"{}\" "
			                     "height=\"{}\" viewBox=\"0 0 {} {}\" role=\"img\">\n",
			                     a_which, mark_count(activation), svg_width, height, svg_width, height);
			for (std::size_t r = 0; r < rows.size(); ++r) {
				const auto& row = rows[r];
				const int y = static_cast<int>(r) * row_height + 30;
				a_out +=
				    fmt::format("<text class=\"row-name\" x=\"0\" y=\"{}\">{}</text>"
				                "<line class=\"axis\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>\n",
				                y + 4, row.name == "pre" ? "before" : row.name, label_room, y, label_room + span, y);
				for (std::size_t i = 0; i < row.list->size(); ++i) {
					const auto& trigger = (*row.list)[i];
					const auto x = label_room + static_cast<int>(seconds(trigger.time) / longest * span);
					const auto state = state_of(row.name, i, activation, a_prefix);
					const auto label =
					    fmt::format("{} s {}{}", trigger.time, trigger.event,
					                trigger.payload ? fmt::format(" ({})", *trigger.payload) : std::string{});
					// Labels of neighbours alternate above and below the line.
					const int label_y = i % 2 == 0 ? y - 8 : y + 18;
					a_out += fmt::format(
					    "<g class=\"mark {}\" data-row=\"{}\" data-state=\"{}\" data-time=\"{}\" data-event=\"{}\"{}>"
					    "<title>{}</title><circle cx=\"{}\" cy=\"{}\" r=\"5\"/><text x=\"{}\" y=\"{}\">{}</text></g>\n",
					    state, row.name, state, html_escaped(trigger.time), html_escaped(trigger.event),
					    trigger.payload ? fmt::format(" data-payload=\"{}\"", html_escaped(*trigger.payload))
					                    : std::string{},
					    html_escaped(label), x, y, x + 6, label_y, html_escaped(label));
				}
			}
			a_out += "</svg>\n";
		}

		void clip_section(const ClipSummary& a_clip, std::string& a_out)
		{
			std::size_t marks = 0;
			for (const auto& group : a_clip.activations) {
				marks += mark_count(group.first);
			}
			std::uint64_t failures = 0;
			for (const auto& failure : a_clip.failures) {
				failures += failure.count;
			}
			std::uint64_t rewrites = 0;
			for (const auto& rewrite : a_clip.rewrites) {
				rewrites += rewrite.count;
			}
			a_out += fmt::format("<section class=\"clip\" data-clip=\"{}\" data-prefix=\"{}\" data-prepared=\"{}\" "
			                     "data-activated=\"{}\" data-rewrites=\"{}\" data-failures=\"{}\" data-marks=\"{}\">\n",
			                     html_escaped(a_clip.name), html_escaped(a_clip.prefix), a_clip.prepared,
			                     a_clip.activated, rewrites, failures, marks);
			a_out += fmt::format("<h3>{}, prefix \"{}\"</h3>\n<p>prepared {}, activated {}</p>\n",
			                     html_escaped(a_clip.name), html_escaped(a_clip.prefix),
			                     counted(a_clip.prepared, "time", "times"), counted(a_clip.activated, "time", "times"));
			if (!a_clip.rewrites.empty()) {
				a_out += "<table class=\"rewrites\"><tr><th>rewrite</th><th>count</th></tr>\n";
				for (const auto& rewrite : a_clip.rewrites) {
					a_out += fmt::format("<tr class=\"rewrite\" data-from=\"{}\" data-to=\"{}\" data-count=\"{}\"><td "
					                     "class=\"rewritten\">{} -&gt; {}</td><td>{}</td></tr>\n",
					                     html_escaped(rewrite.from), html_escaped(rewrite.to), rewrite.count,
					                     html_escaped(rewrite.from), html_escaped(rewrite.to), rewrite.count);
				}
				a_out += "</table>\n";
			}
			if (!a_clip.failures.empty()) {
				a_out += "<table class=\"failures\"><tr><th>failure</th><th>count</th><th>meaning</th><th>what to "
				         "do</th></tr>\n";
				for (const auto& failure : a_clip.failures) {
					const auto& info = line_kind(failure.kind);
					a_out += fmt::format(
					    "<tr class=\"failure\" data-kind=\"{}\" data-count=\"{}\"><td>{}</td><td>{}</td><td>{}</td>"
					    "<td>{}</td></tr>\n",
					    info.key, failure.count, html_escaped(failure.message), failure.count,
					    html_escaped(explained(failure.kind, failure.message, info.meaning)),
					    html_escaped(explained(failure.kind, failure.message, info.remedy)));
				}
				a_out += "</table>\n";
			}
			if (!a_clip.binding_triggers.empty()) {
				a_out += "<p>binding triggers made from annotations:</p><ul>\n";
				for (const auto& binding : a_clip.binding_triggers) {
					a_out += fmt::format("<li class=\"binding\" data-count=\"{}\">{} ({})</li>\n", binding.count,
					                     html_escaped(trigger_text(binding.trigger)),
					                     counted(binding.count, "activation", "activations"));
				}
				a_out += "</ul>\n";
			}
			for (std::size_t i = 0; i < a_clip.activations.size(); ++i) {
				const auto& group = a_clip.activations[i];
				a_out += fmt::format("<p>{} activation{} ({}), first at line {} on thread {}, {}:</p>\n",
				                     i == 0 ? "The usual" : "A differing", i == 0 ? "" : "",
				                     counted(group.count, "activation", "activations"), group.first.line,
				                     html_escaped(group.first.thread), html_escaped(group.first.time));
				timeline(group, i == 0 ? "usual" : "differing", a_clip.prefix, a_out);
			}
			a_out += "</section>\n";
		}

		void run_table(const RunSummary& a_run, std::string& a_out)
		{
			const auto row = [&](std::string_view a_name, std::string_view a_value) {
				a_out += fmt::format("<tr><th>{}</th><td>{}</td></tr>\n", a_name, html_escaped(a_value));
			};
			a_out += "<table class=\"run\">\n";
			row("plugin", a_run.plugin_version ? fmt::format("{} v{}", TCMWD_PLUGIN_NAME, *a_run.plugin_version)
			                                   : std::string{"no version line"});
			row("started", a_run.started);
			row("ended", a_run.ended);
			row("lines", std::to_string(a_run.lines));
			row("threads", std::to_string(a_run.threads));
			std::string installation = a_run.success && a_run.patch_problems.empty() ? "every patch written"
			                           : a_run.hooking                               ? "not complete"
			                                                                         : "no installation lines";
			for (const auto& line : a_run.patch_problems) {
				installation += "\n" + line;
			}
			row("installation", installation);
			if (a_run.fatal) {
				row("fatal report", *a_run.fatal);
			}
			if (a_run.cut_last_line) {
				row("last line", "cut: the game stopped while it wrote it");
			}
			a_out += "</table>\n";
		}

		void problems_table(const LogSummary& a_summary, std::string& a_out)
		{
			a_out += "<h3>Problems of the whole run</h3>\n";
			if (a_summary.problems.empty() && a_summary.unfinished.empty()) {
				a_out += "<p>None.</p>\n";
				return;
			}
			a_out += "<table class=\"problems\"><tr><th>count</th><th>level</th><th>line</th><th>meaning</th><th>what "
			         "to do</th><th>examples</th><th>clips</th></tr>\n";
			for (const auto& problem : a_summary.problems) {
				const auto& info = line_kind(problem.kind);
				std::string examples;
				for (const auto& example : problem.examples) {
					examples += (examples.empty() ? "" : "<br>") + html_escaped(example);
				}
				std::string clips;
				for (const auto& clip : problem.clips) {
					clips += (clips.empty() ? "" : "<br>") + html_escaped(clip);
				}
				a_out += fmt::format("<tr class=\"problem\" data-kind=\"{}\" data-count=\"{}\"><td>{}</td><td>{}</td>"
				                     "<td><code>{}</code></td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
				                     info.key, problem.count, problem.count, problem.level, html_escaped(info.pattern),
				                     html_escaped(problem_meaning(problem)), html_escaped(problem_remedy(problem)),
				                     examples, clips);
			}
			for (const auto& item : a_summary.unfinished) {
				a_out += fmt::format(
				    "<tr class=\"problem\" data-kind=\"unfinished\" data-count=\"1\"><td>1</td><td></td>"
				    "<td>unfinished {}</td><td>{}</td><td></td><td>line {}, thread {}</td><td>{}</td></tr>\n",
				    item.what, html_escaped(item.reason), item.line, html_escaped(item.thread),
				    html_escaped(item.clip));
			}
			a_out += "</table>\n";
		}

		void part(const PagePart& a_part, std::string& a_out)
		{
			a_out += fmt::format("<section class=\"game\" data-source=\"{}\">\n<h2>{}</h2>\n<p>Log: {}</p>\n",
			                     html_escaped(a_part.source), html_escaped(a_part.title), html_escaped(a_part.source));
			if (!a_part.summary) {
				a_out +=
				    fmt::format("<p class=\"failed\">{}</p>\n</section>\n", html_escaped(a_part.problem.value_or("")));
				return;
			}
			const auto& summary = *a_part.summary;
			if (!summary.is_plugin_log()) {
				a_out += fmt::format("<p class=\"failed\">This is not a log of {}: none of its {} is one the plugin "
				                     "writes.</p>\n</section>\n",
				                     TCMWD_PLUGIN_NAME, counted(summary.run.lines, "line", "lines"));
				return;
			}
			run_table(summary.run, a_out);
			problems_table(summary, a_out);
			if (!summary.stray.empty()) {
				a_out += "<h3>Error and warning lines of no clip</h3>\n<ul>\n";
				for (const auto& line : summary.stray) {
					a_out += fmt::format("<li class=\"stray\" data-count=\"{}\">[{}] {} ({})</li>\n", line.count,
					                     html_escaped(line.level), html_escaped(line.message),
					                     counted(line.count, "time", "times"));
				}
				a_out += "</ul>\n";
			}
			if (summary.unknown_lines > 0) {
				a_out += fmt::format("<h3>Lines the reader does not know: {}</h3>\n<ul>\n", summary.unknown_lines);
				for (const auto& line : summary.unknown_examples) {
					a_out += fmt::format("<li>line {}: <code>{}</code></li>\n", line.line, html_escaped(line.text));
				}
				a_out += "</ul>\n";
			}
			a_out += fmt::format("<h3>Clips: {}</h3>\n", summary.clips.size());
			for (const auto& clip : summary.clips) {
				clip_section(clip, a_out);
			}
			a_out += "</section>\n";
		}
	} // namespace

	std::string html_escaped(std::string_view a_text)
	{
		const auto text = valid_utf8(a_text);
		std::string out;
		out.reserve(text.size());
		for (const char c : text) {
			switch (c) {
			case '&':
				out += "&amp;";
				break;
			case '<':
				out += "&lt;";
				break;
			case '>':
				out += "&gt;";
				break;
			case '"':
				out += "&quot;";
				break;
			case '\'':
				out += "&#39;";
				break;
			default:
				out.push_back(c);
			}
		}
		return out;
	}

	std::string format_log_page(std::span<const PagePart> a_parts)
	{
		std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
		                  "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
		                  "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n";
		out += fmt::format("<title>{} log</title>\n<style>{}</style>\n</head>\n<body>\n", TCMWD_PLUGIN_NAME, style);
		out += fmt::format("<h1>{} log</h1>\n", TCMWD_PLUGIN_NAME);
		out += "<p><label>Clip name: <input id=\"filter\" type=\"search\" placeholder=\"filter by clip name\"></label> "
		       "<span id=\"shown\"></span></p>\n";
		for (const auto& part_item : a_parts) {
			part(part_item, out);
		}
		out += fmt::format("<script>{}</script>\n</body>\n</html>\n", script);
		return out;
	}
} // namespace tcmwd::check
