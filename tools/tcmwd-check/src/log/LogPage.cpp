/*
 * Builds one HTML page from the summaries of one or more logs and passes it to a sink in pieces.
 * write_log_page writes the head and the filter field, then has part() write each log: its run
 * table, comparison, problems, list of clips and a section for each clip that fits. One Room is
 * shared by all logs and holds what may still be drawn, so earlier logs use it up first. The
 * sections are made twice, once to be measured and once to be written, because the list before
 * them links only to those shown. The embedded scripts then work on the ids, classes and data
 * attributes written here.
 */
#include "log/LogPage.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/Utf8.h"
#include "base/Words.h"
#include "log/ActivationTriggers.h"
#include "log/ComparisonText.h"
#include "log/HtmlText.h"
#include "log/LogText.h"
#include "log/PageFile.h"
#include "log/PageTimeline.h"
#include "log/Sha256.h"

namespace tcmwd::check
{
	namespace
	{
		// The timeline's drawings stay between their least and most width (PageTimeline.h), and its text
		// in the font and size its labels were measured for (LabelLayout.h).
		constexpr std::string_view style = R"(
body { font-family: "DejaVu Sans", sans-serif; margin: 1.5em; color: #222; overflow-wrap: break-word; }
h1 { font-size: 1.4em; } h2 { font-size: 1.2em; border-bottom: 1px solid #aaa; } h3 { font-size: 1.05em; }
table { border-collapse: collapse; margin: .5em 0; } td, th { border: 1px solid #ccc; padding: 2px 6px; text-align: left; vertical-align: top; }
td { overflow-wrap: anywhere; } th { white-space: nowrap; }
table.problems, table.failures, table.triggers { table-layout: fixed; width: 100%; }
col.count { width: 4.5em; } col.level { width: 6em; } col.n { width: 3.5em; } col.time { width: 6em; }
col.lines, col.failure { width: 28%; } col.clips { width: 16%; } col.trigger { width: 24%; }
section.clip { border: 1px solid #ddd; border-radius: 4px; padding: .2em 1em 1em; margin: 1em 0; }
.failed, .failure, .problem-line { color: #b00; } .rewritten { color: #06a; }
.message { white-space: pre-wrap; } .payload, .none { color: #666; }
td.installation ul { margin: .2em 0; padding-left: 1.2em; } .problem-line::marker { content: "\2717  "; }
figure.activation { margin: .5em 0 1.5em; }
.timeline { overflow-x: auto; padding: 0 8px; }
.timeline .rows { display: grid; grid-template-columns: 5.5em minmax(480px, 2400px); column-gap: 10px; align-items: end; }
.timeline .row-name { font-size: .85em; font-weight: bold; padding-bottom: 4px; }
svg.row, svg.axis { display: block; width: 100%; min-width: 480px; max-width: 2400px; overflow: visible; }
svg text { font-size: 12px; font-family: "DejaVu Sans", sans-serif; fill: #222; }
bdi, tspan.field { unicode-bidi: isolate; }
svg text.label { paint-order: stroke; stroke: #fff; stroke-width: 3px; stroke-linejoin: round; }
svg text.empty { fill: #888; }
svg line.base { stroke: #999; } svg line.grid { stroke: #eee; } svg line.tick { stroke: #999; }
svg g.leaders line { stroke: #aaa; }
g.mark circle.dot { stroke-width: 1.5px; }
g.mark.unchanged circle.dot, g.mark.only-before circle.dot, g.mark.only-final circle.dot { fill: #fff; }
g.mark.original circle.dot { fill: #fff; stroke: #888; }
g.mark.binding circle.dot { fill: #444; stroke: #444; }
g.mark circle.ring { fill: none; stroke: #c00; stroke-width: 1.5px; }
g.mark.failed text.label, g.mark.not-rewritten text.label { fill: #b00; }
table.triggers td.n { white-space: nowrap; } table.triggers tr.binding td.n { color: #444; }
svg.swatch { vertical-align: -1px; }
.pair-0 circle.dot, .pair-0 .swatch circle { fill: #1f77b4; stroke: #1f77b4; } .pair-0 tspan.n { fill: #1f77b4; }
.pair-1 circle.dot, .pair-1 .swatch circle { fill: #e6700a; stroke: #e6700a; } .pair-1 tspan.n { fill: #e6700a; }
.pair-2 circle.dot, .pair-2 .swatch circle { fill: #2ca02c; stroke: #2ca02c; } .pair-2 tspan.n { fill: #2ca02c; }
.pair-3 circle.dot, .pair-3 .swatch circle { fill: #9467bd; stroke: #9467bd; } .pair-3 tspan.n { fill: #9467bd; }
.pair-4 circle.dot, .pair-4 .swatch circle { fill: #8c564b; stroke: #8c564b; } .pair-4 tspan.n { fill: #8c564b; }
.pair-5 circle.dot, .pair-5 .swatch circle { fill: #d6409f; stroke: #d6409f; } .pair-5 tspan.n { fill: #d6409f; }
.pair-6 circle.dot, .pair-6 .swatch circle { fill: #138d9a; stroke: #138d9a; } .pair-6 tspan.n { fill: #138d9a; }
.pair-7 circle.dot, .pair-7 .swatch circle { fill: #8a8a00; stroke: #8a8a00; } .pair-7 tspan.n { fill: #8a8a00; }
.pair-8 circle.dot, .pair-8 .swatch circle { fill: #393b79; stroke: #393b79; } .pair-8 tspan.n { fill: #393b79; }
.pair-9 circle.dot, .pair-9 .swatch circle { fill: #666666; stroke: #666666; } .pair-9 tspan.n { fill: #666666; }
#filter { font-size: 1em; padding: 2px 4px; width: 20em; }
.axis-note { font-size: .85em; color: #666; margin: .2em 0 .6em; }
nav.clips ol { columns: 26em; column-gap: 2.5em; margin: .3em 0; } nav.clips li { break-inside: avoid; }
nav.clips li.problem a, nav.clips .changed { color: #b00; } nav.clips .count { color: #666; font-size: .9em; }
.clip-head { display: grid; grid-template-columns: minmax(0, 1fr) minmax(14em, 34%); column-gap: 1em; align-items: start; }
aside.changes { border-left: 3px solid #06a; padding: 0 .8em; margin: .8em 0; }
aside.changes h4, div.comparison h3 { margin: .2em 0; } aside.changes ul, div.comparison ul { margin: .2em 0; padding-left: 1.2em; }
li.change.broken, li.change.other_cause, li.new-problem { color: #b00; } li.change.mended, li.gone-problem { color: #060; }
div.comparison { border: 1px solid #9bc; border-radius: 4px; padding: .2em 1em .6em; margin: 1em 0; }
)";

		// Reads "#clip=NAME" or "#NAME"; typing into the field writes the fragment. It shows and hides
		// what is there and writes text only as text: nothing it reads becomes markup.
		constexpr std::string_view script = R"(
(function () {
  'use strict';
  var input = document.getElementById('filter');
  var shown = document.getElementById('shown');
  // A name in double quotes is the whole name; any other text, a part of it.
  function holds(name, wanted) {
    var lower = name.toLowerCase();
    if (wanted.length > 1 && wanted.charAt(0) === '"' && wanted.charAt(wanted.length - 1) === '"') {
      return lower === wanted.slice(1, -1);
    }
    return lower.indexOf(wanted) >= 0;
  }
  function apply() {
    var wanted = input.value.trim().toLowerCase();
    var sections = document.querySelectorAll('section.clip');
    var count = 0;
    for (var i = 0; i < sections.length; ++i) {
      var hide = wanted !== '' && !holds(sections[i].getAttribute('data-clip'), wanted);
      sections[i].hidden = hide;
      if (!hide) { ++count; }
    }
    shown.textContent = count + ' of ' + sections.length + ' clips shown';
    shown.setAttribute('data-shown', String(count));
    var parts = document.querySelectorAll('div.problems');
    for (var p = 0; p < parts.length; ++p) {
      var rows = parts[p].querySelectorAll('tr.problem');
      var kept = 0;
      for (var r = 0; r < rows.length; ++r) {
        var names = rows[r].getAttribute('data-clips');
        var keep = wanted === '' || (names !== null && names.split('\n').some(function (name) {
          return name !== '' && holds(name, wanted);
        }));
        rows[r].hidden = !keep;
        if (keep) { ++kept; }
      }
      var note = parts[p].querySelector('.problems-shown');
      note.hidden = wanted === '';
      note.textContent = kept + ' of ' + rows.length + ' problems concern the clips shown';
      note.setAttribute('data-shown', String(kept));
    }
  }
  // "#clip=NAME" filters; the fragment of a clip's link in the list shows that clip, clearing a
  // filter that hides it.
  function fromFragment() {
    var fragment = location.hash.slice(1);
    try { fragment = decodeURIComponent(fragment); } catch (e) {}
    var target = fragment === '' ? null : document.getElementById(fragment);
    if (target !== null && target.classList.contains('clip')) {
      if (target.hidden) {
        input.value = '';
        apply();
        target.scrollIntoView();
      }
      return;
    }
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

		// While the log is followed the page reloads itself (a meta refresh would not reload an address
		// with a fragment), keeps the reader's place by the clip at the top of the window, and stops when
		// the follower stopped or its page is more than 15 s old (the follower was killed).
		constexpr std::string_view follow_script = R"(
(function () {
  'use strict';
  var note = document.getElementById('following');
  if (!note) { return; }
  var written = Number(note.getAttribute('data-written'));
  var key = 'tcmwd-check-place';
  history.scrollRestoration = 'manual';
  function shown() {
    return Array.prototype.filter.call(document.querySelectorAll('section.clip'), function (s) { return !s.hidden; });
  }
  function place() {
    var sections = shown();
    for (var i = 0; i < sections.length; ++i) {
      var box = sections[i].getBoundingClientRect();
      if (box.bottom > 0) { return {clip: sections[i].getAttribute('data-clip'), within: -box.top, y: window.scrollY}; }
    }
    return {clip: null, within: 0, y: window.scrollY};
  }
  function restore() {
    var saved = null;
    try { saved = JSON.parse(sessionStorage.getItem(key)); } catch (e) { saved = null; }
    if (!saved || typeof saved.y !== 'number') { return; }
    var sections = shown();
    for (var i = 0; i < sections.length; ++i) {
      if (saved.clip !== null && sections[i].getAttribute('data-clip') === saved.clip) {
        window.scrollTo(0, sections[i].getBoundingClientRect().top + window.scrollY + saved.within);
        return;
      }
    }
    window.scrollTo(0, saved.y);
  }
  function stale() { return Date.now() - written > 15000; }
  function still() {
    note.setAttribute('data-reloading', 'no');
    if (note.getAttribute('data-state') !== 'stopped') {
      note.textContent += ' It is more than 15 s old: the follower no longer writes it, and it is not reloaded.';
    }
  }
  restore();
  if (note.getAttribute('data-state') === 'stopped' || stale()) { still(); return; }
  note.setAttribute('data-reloading', 'yes');
  setTimeout(function () {
    if (stale()) { still(); return; }
    try { sessionStorage.setItem(key, JSON.stringify(place())); } catch (e) {}
    location.reload();
  }, 2000);
})();
)";

		// The policy lets the page run its own script and style, named by their hashes, and nothing
		// else: no other script or style, inline or loaded, even where some text got through as markup.
		[[nodiscard]] std::string policy(bool a_following)
		{
			// The hash is taken over the exact bytes that stand between the tags. write_log_page
			// therefore puts the script and style there unchanged: one blank more beside the text,
			// and the browser would refuse the block.
			const auto hash = [](std::string_view a_bytes) { return "'sha256-" + base64(sha256(a_bytes)) + "'"; };
			// The sources are in single quotes because the policy is written into a double-quoted
			// content attribute. The second script's hash is added under the same condition under
			// which write_log_page writes that script.
			return fmt::format("default-src 'none'; script-src {}{}; style-src {}; base-uri 'none'; form-action 'none'",
			                   hash(script), a_following ? " " + hash(follow_script) : std::string{}, hash(style));
		}

		// The texts go through html_field, but a_tag is put in as markup and so has to be a
		// constant of the code. With the tag "code", two texts become two code elements with one
		// <br> between them; no text gives an empty string.
		[[nodiscard]] std::string lines_of(std::span<const std::string> a_texts, std::string_view a_tag = {})
		{
			std::string out;
			for (const auto& text : a_texts) {
				out += out.empty() ? "" : "<br>";
				out += a_tag.empty() ? html_field(text) : fmt::format("<{0}>{1}</{0}>", a_tag, html_field(text));
			}
			return out;
		}

		// Names for the filter, one a line (no name holds a line end: each came from one line).
		[[nodiscard]] std::string clip_list(std::span<const std::string> a_names)
		{
			std::string out;
			for (const auto& name : a_names) {
				// The reference &#10; becomes a real line end in the attribute's value, which is
				// where the page's script splits the names again.
				out += (out.empty() ? "" : "&#10;") + html_escaped(name);
			}
			return out;
		}

		// a_text as a part of an address: every byte but the unreserved ones as %XX.
		[[nodiscard]] std::string address_part(std::string_view a_text)
		{
			std::string out;
			for (const char c : a_text) {
				// A char may be signed, and a byte from 0x80 up would then be formatted as a
				// negative number. As unsigned the two bytes of "é" in UTF-8 give %C3%A9, and a
				// blank gives %20.
				const auto byte = static_cast<unsigned char>(c);
				if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
				    byte == '-' || byte == '_' || byte == '.' || byte == '~') {
					out += c;
				} else {
					out += fmt::format("%{:02X}", byte);
				}
			}
			return out;
		}

		// The link that filters the page to the clip of that whole name.
		[[nodiscard]] std::string clip_filter_link(std::string_view a_name)
		{
			// The double quotes tell the script's holds() to compare the whole name; without them
			// a link to "Attack" would also show "AttackLeft". They are encoded with the name, so
			// "Attack A" gives #clip=%22Attack%20A%22.
			return fmt::format("<a class=\"clip-filter\" href=\"#clip={}\">{}</a>",
			                   address_part("\"" + std::string{a_name} + "\""), html_field(a_name));
		}

		// A failure line, a report cut short or unfinished (a_unfinished holds the clips of those), or a
		// trigger left as it was in any activation drawn.
		[[nodiscard]] bool has_problems(const ClipSummary& a_clip, const std::unordered_set<std::string>& a_unfinished)
		{
			// These tests only look things up, so they come before the one that works out the
			// trigger rows of each activation. The key joins name and prefix, since the same clip
			// name may occur under several prefixes.
			if (!a_clip.failures.empty() || a_clip.cut.count > 0 ||
			    a_unfinished.contains(clip_key(a_clip.name, a_clip.prefix))) {
				return true;
			}
			// Looks through the groups the summary holds without regard to Room: the answer
			// decides the order of the clips, and that has to be known before any section is
			// drawn.
			return std::any_of(a_clip.activations.begin(), a_clip.activations.end(),
			                   [&](const ActivationGroup& a_group) {
				                   const auto rows = activation_triggers(a_group.first, a_clip.prefix);
				                   return std::any_of(rows.begin(), rows.end(),
				                                      [](const TriggerRow& a_row) { return a_row.is_failure(); });
			                   });
		}

		// The comparison's verdict on one clip of the new run.
		struct ClipChanges
		{
			bool compared{false};                // the page is a comparison
			const ClipComparison* clip{nullptr}; // none: the old run did not play it
		};

		// Writes nothing on a page without a comparison, "new" for a clip the old run did not
		// play, and otherwise the list of changes. The caller places it as the second column of
		// the clip's head.
		void changes_aside(const ClipChanges& a_changes, std::string& a_out)
		{
			if (!a_changes.compared) {
				return;
			}
			const auto* clip = a_changes.clip;
			if (clip == nullptr) {
				a_out += "<aside class=\"changes\" data-changes=\"new\"><h4>Since the old run</h4><p>new: the old run "
				         "did not play this clip</p></aside>\n";
				return;
			}
			// Counts the changes left out of the list too, so data-changes gives the full number.
			// With 2 trigger changes, 1 new failure, none gone and 3 not itemized it is 6, though
			// the list shows 3 changes and one line for the rest.
			const auto count =
			    clip->triggers.size() + clip->failures_new.size() + clip->failures_gone.size() + clip->not_itemized;
			a_out += fmt::format("<aside class=\"changes\" data-changes=\"{}\"><h4>Since the old run</h4>\n", count);
			if (clip->as_before()) {
				a_out += "<p>as before</p></aside>\n";
				return;
			}
			a_out += "<ul>\n";
			// The key serves both as a class, which the style colours, and as data-change; time
			// and event are escaped for their attributes, the readable text through html_field.
			for (const auto& change : clip->triggers) {
				const auto key = trigger_change_key(change.kind);
				a_out += fmt::format(
				    "<li class=\"change {}\" data-change=\"{}\" data-time=\"{}\" data-event=\"{}\">{}</li>\n", key, key,
				    html_escaped(change.trigger.time), html_escaped(change.trigger.event),
				    html_field(trigger_change_text(change)));
			}
			// Both lists go through one body, and the address tells which of them is being
			// written. New failures come first.
			for (const auto* list : {&clip->failures_new, &clip->failures_gone}) {
				const bool fresh = list == &clip->failures_new;
				for (const auto& failure : *list) {
					a_out += fmt::format("<li class=\"change {0}\" data-change=\"{0}\">{1}: [{2}] {3} ({4})</li>\n",
					                     fresh ? "failure_new" : "failure_gone", fresh ? "new failure" : "failure gone",
					                     html_field(failure.level), html_field(failure.message),
					                     counted(failure.count, "time", "times"));
				}
			}
			// The shift by 20 bits turns bytes into whole MiB: 8388608 bytes would read as 8.
			if (clip->not_itemized > 0) {
				a_out += fmt::format("<li class=\"change not-itemized\">{} not itemized: the comparison keeps what "
				                     "fits in {} MiB</li>\n",
				                     counted(clip->not_itemized, "change", "changes"), comparison_budget >> 20);
			}
			a_out += "</ul></aside>\n";
		}

		// What the page may still draw.
		struct Room
		{
			// Has to stay the first member: the initializers of the two budgets below read it, and
			// members are initialized in the order they are declared. The bounds themselves stay
			// as given, for the messages that name them, while the budgets count down.
			PageBounds bounds;
			std::size_t activations{bounds.activations};
			std::size_t drawing_bytes{bounds.drawing_bytes};
			std::uint64_t groups_not_drawn{0};
			std::uint64_t clips_not_shown{0};
		};

		// The activation groups of a clip as drawn: the drawings of those that fit, and how many do not.
		struct Drawn
		{
			std::vector<std::string> drawings; // of the first groups, in their order
			// The triggers in the four lists of the drawn groups, written as data-marks; groups
			// that were not drawn add nothing.
			std::size_t marks{0};
			// Counts groups, while activations_left counts the activations inside them: two groups
			// of 3 and 4 activations left over give 2 here and 7 there.
			std::uint64_t groups_left{0};
			std::uint64_t activations_left{0};
		};

		// Index 0 is taken as the usual activation and the others as differing ones, the same
		// reading of the list that clip_json has. a_index has to be below the number of groups.
		[[nodiscard]] std::string activation_drawing(const ClipSummary& a_clip, std::size_t a_index)
		{
			const auto& group = a_clip.activations[a_index];
			std::string out = fmt::format(
			    "<p>{} activation ({}), first at line {} on thread {}, {}{}:</p>\n",
			    a_index == 0 ? "The usual" : "A differing", counted(group.count, "activation", "activations"),
			    group.first.line, html_field(group.first.thread), html_field(group.first.time),
			    group.first.end_name ? fmt::format("; its END names the clip {}", html_field(*group.first.end_name))
			                         : std::string{});
			// The dropped triggers are in none of the lists, so neither the drawing nor the count
			// of marks can show them; the reader is told before the drawing that it is not the
			// full report.
			if (group.first.triggers_dropped > 0) {
				out += fmt::format("<p class=\"failed\">{} of this report are beyond what the summary keeps "
				                   "of one list, and not drawn.</p>\n",
				                   counted(group.first.triggers_dropped, "trigger", "triggers"));
			}
			write_activation(group.first, a_index == 0 ? "usual" : "differing", a_clip.prefix, out);
			return out;
		}

		// Draws groups from the front until the clip's own limit, the page's number of activations
		// or its bytes for drawings run out, and takes what it used from a_room. With 5 groups, a
		// limit of 3 for a clip and room enough otherwise, 3 are drawn and 2 are counted as left.
		[[nodiscard]] Drawn draw_activations(const ClipSummary& a_clip, Room& a_room)
		{
			Drawn drawn;
			std::size_t index = 0;
			for (; index < a_clip.activations.size() && index < a_room.bounds.activations_per_clip &&
			       a_room.activations > 0;
			     ++index) {
				// The size of a drawing is known only once it is made, so it is made first and
				// dropped if it does not fit.
				auto drawing = activation_drawing(a_clip, index);
				// Stops at the first drawing that is too large and does not try smaller ones
				// behind it, so what is drawn stays an unbroken run from the usual activation on.
				// index still points at the refused group, which the loop below then counts.
				if (drawing.size() > a_room.drawing_bytes) {
					break;
				}
				a_room.drawing_bytes -= drawing.size();
				--a_room.activations;
				const auto& activation = a_clip.activations[index].first;
				drawn.marks += activation.pre.size() + activation.original.size() + activation.binding.size() +
				               activation.final.size();
				drawn.drawings.push_back(std::move(drawing));
			}
			// Goes on from where the drawing stopped, so each group is either drawn or counted as
			// left.
			for (; index < a_clip.activations.size(); ++index) {
				++drawn.groups_left;
				++a_room.groups_not_drawn;
				drawn.activations_left += a_clip.activations[index].count;
			}
			return drawn;
		}

		// Appends the whole section of one clip to a_out. part() calls it twice for a clip that is
		// shown, and the two texts have to be equal; so the result may depend only on the
		// arguments, with a_room in the same state both times.
		void clip_section(const ClipSummary& a_clip, std::string_view a_id, bool a_problems,
		                  const ClipChanges& a_changes, Room& a_room, std::string& a_out)
		{
			// Comes before any text because the opening tag already needs the number of marks and
			// of groups left out.
			const auto drawn = draw_activations(a_clip, a_room);
			std::uint64_t failures = 0;
			// Adds up how often each failure occurred, not how many different ones there are: two
			// failures seen 3 times and once give 4. The rewrites below are added up the same way.
			for (const auto& failure : a_clip.failures) {
				failures += failure.count;
			}
			std::uint64_t rewrites = 0;
			for (const auto& rewrite : a_clip.rewrites) {
				rewrites += rewrite.count;
			}
			// The filter compares data-clip with what is typed, and the following script finds the
			// reader's place by it. It therefore holds the plain name, escaped for an attribute,
			// and not the form html_field makes for display.
			a_out += fmt::format("<section class=\"clip\" id=\"{}\" data-clip=\"{}\" data-prefix=\"{}\" "
			                     "data-prepared=\"{}\" data-activated=\"{}\" data-rewrites=\"{}\" data-failures=\"{}\" "
			                     "data-marks=\"{}\" data-not-drawn=\"{}\" data-problems=\"{}\">\n",
			                     a_id, html_escaped(a_clip.name), html_escaped(a_clip.prefix), a_clip.prepared,
			                     a_clip.activated, rewrites, failures, drawn.marks, drawn.groups_left, a_problems);
			a_out += fmt::format(
			    "<div class=\"clip-head\"><div>\n<h3>{}, prefix \"{}\"</h3>\n<p>prepared {}, activated {}</p>\n",
			    html_field(a_clip.name), html_field(a_clip.prefix), counted(a_clip.prepared, "time", "times"),
			    counted(a_clip.activated, "time", "times"));
			if (!a_clip.rewrites.empty()) {
				a_out += "<table class=\"rewrites\"><tr><th>rewrite</th><th>count</th></tr>\n";
				for (const auto& rewrite : a_clip.rewrites) {
					a_out += fmt::format("<tr class=\"rewrite\" data-from=\"{}\" data-to=\"{}\" data-count=\"{}\"><td "
					                     "class=\"rewritten\">{} -&gt; {}</td><td>{}</td></tr>\n",
					                     html_escaped(rewrite.from), html_escaped(rewrite.to), rewrite.count,
					                     html_field(rewrite.from), html_field(rewrite.to), rewrite.count);
				}
				a_out += "</table>\n";
			}
			if (!a_clip.failures.empty()) {
				a_out += "<table class=\"failures\"><colgroup><col class=\"failure\"><col "
				         "class=\"count\"><col><col></colgroup>"
				         "<tr><th>failure</th><th>count</th><th>meaning</th><th>what to "
				         "do</th></tr>\n";
				for (const auto& failure : a_clip.failures) {
					const auto& info = line_kind(failure.kind);
					// The explanations are asked for in html_form and go in as they come; the
					// message is plain text from the log and goes through html_field.
					a_out += fmt::format("<tr class=\"failure\" data-kind=\"{}\" data-count=\"{}\"><td>{}</td>"
					                     "<td>{}</td><td>{}</td>"
					                     "<td>{}</td></tr>\n",
					                     info.key, failure.count, html_field(failure.message), failure.count,
					                     explained(failure.kind, failure.message, info.meaning, html_form),
					                     explained(failure.kind, failure.message, info.remedy, html_form));
				}
				a_out += "</table>\n";
			}
			if (!a_clip.binding_triggers.empty()) {
				a_out += "<p>binding triggers made from annotations:</p><ul>\n";
				for (const auto& binding : a_clip.binding_triggers) {
					a_out +=
					    fmt::format("<li class=\"binding\" data-count=\"{}\">{} ({})</li>\n", binding.count,
					                trigger_html(binding.trigger), counted(binding.count, "activation", "activations"));
				}
				a_out += "</ul>\n";
			}
			// Closes the left column. The head is a grid of two columns, so the aside has to stand
			// between this end tag and the next one, which closes the head.
			a_out += "</div>\n";
			changes_aside(a_changes, a_out);
			a_out += "</div>\n";
			// The drawings come after the head's end and so get the full width of the section, not
			// just its left column.
			for (const auto& drawing : drawn.drawings) {
				a_out += drawing;
			}
			// Names the limits from bounds and not what is left of them, since the budgets may
			// have been used up by other clips or logs.
			if (drawn.groups_left > 0) {
				a_out += fmt::format(
				    "<p class=\"not-drawn failed\">Not drawn: {} of this clip's activations whose final triggers "
				    "differ ({}); the page draws at most {} of a clip, {} in all, in {} MiB. The words and --json "
				    "list every one.</p>\n",
				    drawn.groups_left, counted(drawn.activations_left, "activation", "activations"),
				    a_room.bounds.activations_per_clip, a_room.bounds.activations, a_room.bounds.drawing_bytes >> 20);
			}
			a_out += "</section>\n";
		}

		// Returns the complete td with its tags, so run_table puts it into a row of its own and
		// does not send it through row(), which would wrap and escape it again.
		[[nodiscard]] std::string installation_cell(const RunSummary& a_run)
		{
			const bool complete = a_run.installation_complete();
			// The first case that holds wins, so the order matters: a run with problem lines reads
			// "not complete" even when hooking is set, and the case of a stop during installation
			// is left for runs that began it and named no problem.
			std::string verdict = complete                        ? "every patch written"
			                      : !a_run.patch_problems.empty() ? "not complete"
			                      : a_run.hooking
			                          ? "begun (\"Hooking...\") but never finished: the game stopped during it"
			                          : "no installation lines";
			std::string out = fmt::format("<td class=\"installation\" data-complete=\"{}\"><span{}>{}</span>", complete,
			                              complete ? "" : " class=\"failed\"", verdict);
			if (!a_run.patch_problems.empty() || !a_run.patch_notes.empty()) {
				out += "<ul>";
				for (const auto& line : a_run.patch_problems) {
					out += fmt::format("<li class=\"problem-line\">{}</li>", html_field(line));
				}
				for (const auto& line : a_run.patch_notes) {
					out += fmt::format("<li class=\"note-line\">{}</li>", html_field(line));
				}
				out += "</ul>";
			}
			return out + "</td>";
		}

		void run_table(const RunSummary& a_run, std::string& a_out)
		{
			// Escapes the value but not the name, so the name has to be a constant of the code and
			// the value plain text.
			const auto row = [&](std::string_view a_name, std::string_view a_value) {
				a_out += fmt::format("<tr><th>{}</th><td>{}</td></tr>\n", a_name, html_field(a_value));
			};
			a_out += "<table class=\"run\">\n";
			row("plugin", a_run.plugin_version ? fmt::format("{} v{}", TCMWD_PLUGIN_NAME, *a_run.plugin_version)
			                                   : std::string{"no version line"});
			row("started", a_run.started);
			row("ended", a_run.ended);
			row("lines", std::to_string(a_run.lines));
			row("threads", std::to_string(a_run.threads));
			a_out += fmt::format("<tr><th>installation</th>{}</tr>\n", installation_cell(a_run));
			if (a_run.fatal) {
				a_out += fmt::format("<tr><th>fatal report</th><td class=\"message failed\">{}</td></tr>\n",
				                     html_field(*a_run.fatal));
			}
			// The two flags give three notes: a cut line that may still be growing, a cut line of
			// a game that stopped, and a whole last line inside an activation that may go on. With
			// neither flag set there is no row.
			if (a_run.cut_last_line) {
				row("last line", a_run.may_still_be_written ? "cut: the game may still be writing it"
				                                            : "cut: the game stopped while it wrote it");
			} else if (a_run.may_still_be_written) {
				row("last line", "within an activation: the game may still be writing it");
			}
			a_out += "</table>\n";
		}

		// Every clip that had a line of each kind: a problem group itself keeps only a few.
		[[nodiscard]] std::map<LineKind, std::vector<std::string>> clips_by_kind(const LogSummary& a_summary)
		{
			std::map<LineKind, std::vector<std::string>> clips;
			for (const auto& clip : a_summary.clips) {
				for (const auto& failure : clip.failures) {
					// The index operator makes the empty list when a kind is met for the first
					// time.
					auto& names = clips[failure.kind];
					// A clip's failures are walked together, so comparing with the last name is
					// enough to enter a clip once for a kind, even when several of its messages
					// share that kind.
					if (names.empty() || names.back() != clip.name) {
						names.push_back(clip.name);
					}
				}
			}
			// Adds names that only the problem groups know, for lines that are in no clip's
			// failures. They can come in any order, so the whole list is searched before a name is
			// added.
			for (const auto& problem : a_summary.problems) {
				auto& names = clips[problem.kind];
				for (const auto& name : problem.clips) {
					if (std::find(names.begin(), names.end(), name) == names.end()) {
						names.push_back(name);
					}
				}
			}
			return clips;
		}

		// Writes one row for each problem group and then one for each unfinished report. The rows
		// share the class "problem", by which the filter script finds, hides and counts them.
		void problems_table(const LogSummary& a_summary, std::string& a_out)
		{
			a_out += "<h3>Problems of the whole run</h3>\n";
			// Without problems there is no "problems" div either, so the filter script finds no
			// table here and has nothing to count.
			if (a_summary.problems.empty() && a_summary.unfinished.empty()) {
				a_out += "<p>None.</p>\n";
				return;
			}
			// Limits only the links in the last column. data-clips holds the full list, so a
			// filter for a clip that is not linked still keeps the row: of 8 names 5 are linked,
			// and 3 are handed to first_and_more as the rest.
			constexpr std::size_t clips_named = 5;
			const auto clips = clips_by_kind(a_summary);
			a_out +=
			    "<div class=\"problems\"><p class=\"problems-shown\" hidden></p>\n<table class=\"problems\"><colgroup>"
			    "<col class=\"count\"><col class=\"level\"><col class=\"lines\"><col><col><col class=\"clips\">"
			    "</colgroup><tr>"
			    "<th>count</th><th>level</th><th>lines</th><th>meaning</th><th>what to do</th><th>clips</th>"
			    "</tr>\n";
			for (const auto& problem : a_summary.problems) {
				const auto& info = line_kind(problem.kind);
				const auto found = clips.find(problem.kind);
				// Only a view into the lists of clips, which live until the function ends.
				const std::span<const std::string> names =
				    found == clips.end() ? std::span<const std::string>{} : std::span{found->second};
				std::vector<std::string> shown;
				// first() requires a count no larger than the span, hence the min for a kind with
				// fewer names.
				for (const auto& name : names.first(std::min(names.size(), clips_named))) {
					shown.push_back(clip_filter_link(name));
				}
				const auto named = first_and_more(shown, names.size() - shown.size(), page_lines);
				a_out += fmt::format("<tr class=\"problem\" data-kind=\"{}\" data-count=\"{}\" data-clips=\"{}\">"
				                     "<td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
				                     info.key, problem.count, clip_list(names), problem.count,
				                     html_field(problem.level), lines_of(problem.examples, "code"),
				                     problem_meaning(problem, html_form), problem_remedy(problem, html_form), named);
			}
			// A report without a clip name gets an empty data-clips and no link. The script skips
			// empty names, so such a row shows without a filter and is hidden by any filter text.
			for (const auto& item : a_summary.unfinished) {
				a_out += fmt::format(
				    "<tr class=\"problem\" data-kind=\"unfinished\" data-count=\"1\" data-clips=\"{}\">"
				    "<td>1</td><td></td><td>unfinished {} from line {}, thread {}</td><td>{}</td><td>"
				    "</td><td>{}</td></tr>\n",
				    html_escaped(item.clip), html_escaped(item.what), item.line, html_field(item.thread),
				    html_escaped(item.reason), item.clip.empty() ? std::string{} : clip_filter_link(item.clip));
			}
			a_out += "</table></div>\n";
		}

		// Needs a_part.comparison to be set, which part() checks before the call. It writes what
		// concerns the run as a whole; the changes of a single clip are written beside its table
		// by changes_aside.
		void comparison_part(const PagePart& a_part, std::string& a_out)
		{
			const auto& comparison = *a_part.comparison;
			a_out +=
			    fmt::format("<div class=\"comparison\" data-as-before=\"{}\" data-clips-changed=\"{}\">"
			                "<h3>What changed since the run of {}</h3>\n",
			                comparison.as_before(), comparison.clips_changed(), html_field(a_part.compared_source));
			if (comparison.as_before()) {
				a_out += fmt::format("<p>As before: nothing changed ({} played in both runs).</p></div>\n",
				                     counted(comparison.clips.size(), "clip", "clips"));
				return;
			}
			a_out += "<ul>\n";
			// Escapes its text, so the callers below hand it plain text; markup given to it would
			// show up as characters.
			const auto item = [&](std::string_view a_class, const std::string& a_text) {
				a_out += fmt::format("<li class=\"{}\">{}</li>\n", a_class, html_field(a_text));
			};
			// Writes nothing when the values are the same in both runs, that is, when a_difference
			// is empty. A side without a value reads as a_none: no version before and 1.2.0 now
			// gives "plugin version: no version line before, 1.2.0 now".
			const auto difference = [&](std::string_view a_what, const std::optional<Difference>& a_difference,
			                            std::string_view a_none) {
				if (a_difference) {
					item("difference", fmt::format("{}: {} before, {} now", a_what,
					                               a_difference->before.value_or(std::string{a_none}),
					                               a_difference->now.value_or(std::string{a_none})));
				}
			};
			difference("plugin version", comparison.plugin_version, "no version line");
			difference("game version", comparison.game_version, "not named");
			difference("installation", comparison.installation.verdict, "no installation lines");
			// These lines name patches that were not written, hence the wording: a problem that is
			// new reads "not written now", and one that is gone reads "written now".
			for (const auto& line : comparison.installation.problems_new) {
				item("new-problem", "not written now: " + line);
			}
			for (const auto& line : comparison.installation.problems_gone) {
				item("gone-problem", "written now: " + line);
			}
			for (const auto& line : comparison.installation.notes_new) {
				item("difference", "new note: " + line);
			}
			for (const auto& line : comparison.installation.notes_gone) {
				item("difference", "note gone: " + line);
			}
			// The present report decides. If there is one, it is shown as a new problem, also when
			// the old run ended with a different one; only without it is the old report given as
			// gone.
			if (comparison.fatal) {
				item(comparison.fatal->now ? "new-problem" : "gone-problem",
				     comparison.fatal->now
				         ? "the run ended with a fatal report: " + *comparison.fatal->now
				         : "no fatal report now (before: " + comparison.fatal->before.value_or("") + ")");
			}
			// Written whenever anything at all changed, so it may name 0 clips, for example when
			// only the plugin version differs.
			item("difference",
			     fmt::format("{} of {} played in both runs changed (each says how beside its table)",
			                 counted(comparison.clips_changed(), "clip", "clips"), comparison.clips.size()));
			// The clips of one run, as many as a reader goes through: the words and --json list every one.
			constexpr std::size_t clips_listed = 20;
			// Lists the first clips and sums up the rest in one item: 25 clips give 20 items and
			// one that reads "5 more".
			const auto one_run = [&](const std::vector<ClipName>& a_clips, std::string_view a_class,
			                         std::string_view a_words) {
				for (std::size_t i = 0; i < a_clips.size() && i < clips_listed; ++i) {
					item(a_class, fmt::format("{}: {}, prefix \"{}\" (activated {})", a_words, a_clips[i].name,
					                          a_clips[i].prefix, counted(a_clips[i].activated, "time", "times")));
				}
				if (a_clips.size() > clips_listed) {
					item(a_class, fmt::format("{}: {} more; the words and --json list every one", a_words,
					                          a_clips.size() - clips_listed));
				}
			};
			// When the new summary is full, a clip missing from it may still have been played, so
			// the words then speak of the summary and not of the run. The list below does the same
			// with the sides exchanged.
			one_run(comparison.only_before, "only-before",
			        comparison.now_incomplete ? "in the old run's summary only (the new one's is full)"
			                                  : "played in the old run only");
			one_run(comparison.only_now, "only-now",
			        comparison.before_incomplete ? "in the new run's summary only (the old one's is full)"
			                                     : "new in this run");
			if (comparison.before_incomplete || comparison.now_incomplete) {
				item("incomplete", "a log holds more than a summary keeps: what it left out is not compared");
			}
			for (const auto* groups : {&comparison.problems_new, &comparison.problems_gone}) {
				const bool fresh = groups == &comparison.problems_new;
				for (const auto& group : *groups) {
					// Takes the meaning as plain text because item() escapes it, whereas
					// problems_table asks for problem_meaning in html_form.
					item(fresh ? "new-problem" : "gone-problem",
					     fmt::format("{}: {} [{}] {}: {}", fresh ? "new problem" : "problem gone",
					                 counted(group.count, "line", "lines"), group.level, group.example, group.meaning));
				}
			}
			a_out += "</ul></div>\n";
		}

		// The page as it is written: what is held until it is passed on, and the size of all of it.
		class PageOut
		{
		public:
			// Keeps only a reference, so the sink has to outlive this object.
			explicit PageOut(PieceSink& a_sink) : _sink(a_sink) {}

			// The string itself, which stays the same object when pass() empties it. That is why
			// part() and write_log_page can keep one reference to it and go on appending after a
			// pass.
			[[nodiscard]] std::string& held() noexcept { return _held; }
			// Bytes already passed on count as well, so the page's limit applies to the whole page
			// and not just to what is held now.
			[[nodiscard]] std::size_t size() const noexcept { return _passed + _held.size(); }
			[[nodiscard]] bool failed() const { return _sink.failed(); }

			// Hands what is held to the sink and starts afresh; with nothing held the sink is not
			// called.
			void pass()
			{
				if (_held.empty()) {
					return;
				}
				_sink.put(_held);
				// Has to come before the clear, or the passed bytes would be missing from size().
				_passed += _held.size();
				_held.clear();
			}

		private:
			PieceSink& _sink;
			std::string _held;
			std::size_t _passed{0};
		};

		// Writes the section of one log. a_number is the log's place on the page and goes into the
		// ids of its clips, which would otherwise repeat from log to log. Without a summary, or
		// with one of some other kind of log, the section ends after a sentence that says so.
		void part(const PagePart& a_part, std::size_t a_number, Room& a_room, PageOut& a_page)
		{
			auto& out = a_page.held();
			out += fmt::format("<section class=\"game\" data-source=\"{}\">\n<h2>{}</h2>\n<p>Log: {}</p>\n",
			                   html_escaped(a_part.source), html_field(a_part.title), html_field(a_part.source));
			if (!a_part.summary) {
				out += fmt::format("<p class=\"failed\">{}</p>\n</section>\n", html_field(a_part.problem.value_or("")));
				return;
			}
			const auto& summary = *a_part.summary;
			if (!summary.is_plugin_log()) {
				out += fmt::format("<p class=\"failed\">This is not a log of {}: none of its {} is one the plugin "
				                   "writes.</p>\n</section>\n",
				                   TCMWD_PLUGIN_NAME, counted(summary.run.lines, "line", "lines"));
				return;
			}
			run_table(summary.run, out);
			if (a_part.comparison) {
				comparison_part(a_part, out);
			}
			// Clips with problems first, each group in the log's order.
			std::unordered_set<std::string> unfinished;
			// Collects the keys once, so has_problems can look a clip up without walking the
			// unfinished reports for each clip.
			for (const auto& item : summary.unfinished) {
				unfinished.insert(clip_key(item.clip, item.prefix));
			}
			// order holds positions in summary.clips and is rearranged, while problems, changes
			// and shown stay indexed by the clip's place in the summary. An index taken from order
			// therefore fits all of them.
			std::vector<std::size_t> order(summary.clips.size());
			std::vector<bool> problems(summary.clips.size());
			for (std::size_t i = 0; i < summary.clips.size(); ++i) {
				order[i] = i;
				problems[i] = has_problems(summary.clips[i], unfinished);
			}
			// The partition has to be stable to keep the log's order inside both groups: with
			// clips 1 and 3 of 0 to 3 having problems, order becomes 1, 3, 0, 2.
			std::stable_partition(order.begin(), order.end(), [&](std::size_t a_index) { return problems[a_index]; });
			// Each clip's comparison, found by its name and prefix.
			std::unordered_map<std::string, const ClipComparison*> compared;
			if (a_part.comparison) {
				for (const auto& clip : a_part.comparison->clips) {
					// Stores a pointer into the comparison's list, which a_part keeps while the
					// section is written.
					compared.emplace(clip_key(clip.name, clip.prefix), &clip);
				}
			}
			std::vector<ClipChanges> changes(summary.clips.size());
			for (std::size_t i = 0; i < summary.clips.size(); ++i) {
				// Set for each clip of a compared page, also when no match is found, because that
				// is what tells a new clip from a page without a comparison.
				changes[i].compared = a_part.comparison != nullptr;
				const auto found = compared.find(clip_key(summary.clips[i].name, summary.clips[i].prefix));
				changes[i].clip = found == compared.end() ? nullptr : found->second;
			}
			// Uses the clip's place in the summary, not its place in order, so the link in the
			// list and the section get the same id: clip 3 of the first log is "clip-0-3" in both.
			const auto id = [&](std::size_t a_index) { return fmt::format("clip-{}-{}", a_number, a_index); };
			// The run's problems and lines of no clip, then the clips' sections that fit in the page; the
			// list of clips, written before them, links to each shown and counts the others.
			std::string middle;
			// Kept apart from the page because it stands after the list of clips, yet its size has
			// to be known when the sections are measured.
			problems_table(summary, middle);
			if (!summary.stray.empty()) {
				middle += "<h3>Error and warning lines of no clip</h3>\n<ul>\n";
				for (const auto& line : summary.stray) {
					middle += fmt::format("<li class=\"stray\" data-count=\"{}\">[{}] {} ({})</li>\n", line.count,
					                      html_field(line.level), html_field(line.message),
					                      counted(line.count, "time", "times"));
				}
				middle += "</ul>\n";
			}
			if (summary.unknown_lines > 0) {
				middle += fmt::format("<h3>Lines the reader does not know: {}</h3>\n<ul>\n", summary.unknown_lines);
				for (const auto& line : summary.unknown_examples) {
					middle += fmt::format("<li>line {}: <code class=\"message\">{}</code></li>\n", line.line,
					                      html_field(line.text));
				}
				middle += "</ul>\n";
			}
			// Which sections fit is known only once they are made, and the list before them names those
			// that do: they are made once to be measured and again, one at a time, to be written.
			const auto before = a_page.size();
			// Taken before measuring, since clip_section uses up a_room; the writing loop starts
			// from this copy.
			const Room start = a_room;
			const std::string heading = "<h3>The clips, in the order of the list above</h3>\n";
			std::size_t sections_size = heading.size();
			std::vector<bool> shown(summary.clips.size(), false);
			std::uint64_t not_shown = 0;
			for (const auto index : order) {
				// Tests the size reached before this section, so the last section shown may go
				// past the limit. Once the limit is reached no size grows any more, and the clips
				// that follow are left out as well.
				if (before + middle.size() + sections_size >= a_room.bounds.page_bytes) {
					++not_shown;
					continue;
				}
				shown[index] = true;
				std::string section;
				// Made only for its size and dropped at the end of the turn, so a single measured
				// section is held at a time. What it takes from a_room stays taken, which is how
				// the next log learns what is left.
				clip_section(summary.clips[index], id(index), problems[index], changes[index], a_room, section);
				sections_size += section.size();
			}
			const auto with_problems = static_cast<std::size_t>(std::count(problems.begin(), problems.end(), true));
			out += fmt::format("<h3>Clips: {}</h3>\n<nav class=\"clips\"><p>{} with problems first, then the "
			                   "others, each in the order the log first names them:</p>\n<ol>\n",
			                   summary.clips.size(), counted(with_problems, "clip", "clips"));
			for (const auto index : order) {
				if (!shown[index]) {
					continue;
				}
				const auto& clip = summary.clips[index];
				std::uint64_t failures = 0;
				for (const auto& failure : clip.failures) {
					failures += failure.count;
				}
				std::string note = problems[index] ? counted(failures, "failure line", "failure lines") : "no problem";
				if (changes[index].compared) {
					const auto* compared = changes[index].clip;
					// The note contains markup and is put in without escaping; that works because
					// it is built from constants and a number, with no text from the log in it.
					note += compared == nullptr     ? "; <span class=\"changed\">new</span>"
					        : compared->as_before() ? "; as before"
					                                : "; <span class=\"changed\">changed</span>";
				}
				out += fmt::format(
				    "<li class=\"{}\"><a href=\"#{}\">{}, prefix \"{}\"</a> <span class=\"count\">({})</span></li>\n",
				    problems[index] ? "problem" : "fine", id(index), html_field(clip.name), html_field(clip.prefix),
				    note);
			}
			out += "</ol>\n";
			if (not_shown > 0) {
				out += fmt::format("<p class=\"not-shown\">and {} not shown on this page</p>\n",
				                   counted(not_shown, "clip", "clips"));
			}
			out += "</nav>\n";
			out += middle;
			// Gives the memory back before the sections are written; clear() would empty the
			// string but keep its buffer.
			middle = std::string{};
			// Passes the list and the problems on, so that they are not held together with the
			// first section.
			a_page.pass();
			out += heading;
			// With the budgets as they were before measuring, each section gets the same drawings
			// and the same size again. Going on with a_room would find them already spent and draw
			// less than was measured.
			Room again = start;
			for (const auto index : order) {
				// Once the sink has failed, more sections would be made for nothing. The section
				// is left open, and the loop in write_log_page ends on the same test.
				if (a_page.failed()) {
					return;
				}
				if (shown[index]) {
					clip_section(summary.clips[index], id(index), problems[index], changes[index], again, out);
					// Passed on clip by clip, so what is held does not grow with the number of
					// clips.
					a_page.pass();
				}
			}
			if (not_shown > 0) {
				a_room.clips_not_shown += not_shown;
				out += fmt::format("<p class=\"not-shown failed\" data-not-shown=\"{}\">Not shown: {}; the page "
				                   "holds what fits in {} MiB. The words and --json list every one.</p>\n",
				                   not_shown, counted(not_shown, "clip", "clips"), a_room.bounds.page_bytes >> 20);
			}
			out += "</section>\n";
		}

	} // namespace

	// Writes the page from top to bottom. a_following is null for a page written once; otherwise
	// the page carries its state and the script that reloads it. A failed sink ends the loop over
	// the logs, and there is no result to return: the caller has to ask the sink.
	void write_log_page(std::span<const PagePart> a_parts, PieceSink& a_sink, const PageBounds& a_bounds,
	                    const PageFollowing* a_following)
	{
		// One for the whole page, so the limits hold for all logs together and not for each.
		Room room{a_bounds};
		PageOut page{a_sink};
		auto& out = page.held();
		out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
		// Names the page as this checker's, which it may write over again (log/PageFile.h).
		out += page_generator_tag() + "\n";
		// Stands before the style and the scripts because a policy in a meta element applies only
		// to what follows it.
		out += fmt::format("<meta http-equiv=\"Content-Security-Policy\" content=\"{}\">\n",
		                   policy(a_following != nullptr));
		out += "<meta name=\"viewport\" content=\"width=device-width\">\n";
		// The style is an argument and not a part of the format string, so its many braces are not
		// read as fields. The scripts below are put in the same way.
		out += fmt::format("<title>{} log</title>\n<style>{}</style>\n</head>\n<body>\n", TCMWD_PLUGIN_NAME, style);
		out += fmt::format("<h1>{} log</h1>\n", TCMWD_PLUGIN_NAME);
		// follow_script finds this paragraph by its id and does nothing without it. It subtracts
		// data-written from Date.now(), so written_ms has to be milliseconds since the Unix epoch,
		// and it stops reloading when data-state is "stopped".
		if (a_following) {
			out += fmt::format(
			    "<p id=\"following\" data-written=\"{}\" data-state=\"{}\">{}</p>\n", a_following->written_ms,
			    a_following->stopped ? "stopped" : "following",
			    a_following->stopped
			        ? fmt::format("Written at {}, when the follower stopped: its last page.",
			                      html_escaped(a_following->written))
			        : fmt::format("Written at {} while the log is followed: the page reloads itself every 2 s.",
			                      html_escaped(a_following->written)));
		}
		// The ids "filter" and "shown" are the ones the script looks up without testing for null,
		// so both elements have to be on each page.
		out += "<p><label>Clip name: <input id=\"filter\" type=\"search\" placeholder=\"filter by clip name\"></label> "
		       "<span id=\"shown\"></span></p>\n";
		// The index becomes a_number and so part of the clip ids. Passing after each log sends on
		// what part() left held, such as its closing tag.
		for (std::size_t i = 0; i < a_parts.size() && !page.failed(); ++i) {
			part(a_parts[i], i, room, page);
			page.pass();
		}
		// The scripts stand at the end because they run at once and look for the sections above
		// them. The following script comes second: it restores the reader's place among the
		// sections not hidden, so the filter has to be applied first.
		out += fmt::format("<script>{}</script>\n", script);
		if (a_following) {
			out += fmt::format("<script>{}</script>\n", follow_script);
		}
		out += "</body>\n</html>\n";
		// Sends the scripts and closing tags, which are still held; without it the page would end
		// after the last log.
		page.pass();
	}

	// The same page as one string, for callers without a sink of their own. Here the whole page is
	// held in memory, so a_bounds matters for that too.
	std::string format_log_page(std::span<const PagePart> a_parts, const PageBounds& a_bounds,
	                            const PageFollowing* a_following)
	{
		TextSink page;
		write_log_page(a_parts, page, a_bounds, a_following);
		// The move is needed because text is a member of a local object: a plain return of it
		// would copy the page.
		return std::move(page.text);
	}
} // namespace tcmwd::check
