/*
 * Puts a finished LogSummary into plain words for a console. write_log_text walks the summary in a
 * fixed order: the run, each clip, the problems of the whole run, then whatever was unfinished,
 * stray, unknown or left out. Its helpers append to one string, which goes to the stream and is
 * emptied after each clip, so a long summary is not held as one text. Text taken from the log goes
 * through shown or indented before it joins a line. explanation and trigger_text are also there
 * for other callers, so that they use the same words.
 */
#include "log/LogText.h"

#include <algorithm>
#include <sstream>

#include <fmt/format.h>

#include "base/Utf8.h"
#include "base/Words.h"

namespace tcmwd::check
{
	namespace
	{
		// Every text from the log goes into a line of the words through one of these two: a line feed,
		// a control character or a character that reorders or hides text inside it is shown, so that
		// it can neither make a line of its own nor turn the checker's words after it around.
		[[nodiscard]] std::string shown(std::string_view a_text)
		{
			return visible_field(a_text);
		}

		// A message of several lines (a fatal report's): each line shown, its further lines under its
		// first.
		[[nodiscard]] std::string indented(std::string_view a_text, std::string_view a_indent)
		{
			std::string out;
			// The text is cut at its line feeds before shown sees it, because shown would make a
			// line feed visible instead of breaking the line. "a\nb" with an indent of two blanks
			// gives "a", a line feed, then "  b". An empty text gives an empty string, and a line
			// feed at the end leaves a last line of the indent alone.
			for (std::size_t at = 0;;) {
				const auto end = a_text.find('\n', at);
				// When no line feed is left, the count passed is npos, which substr takes as the
				// whole rest.
				out += shown(a_text.substr(at, end == std::string_view::npos ? end : end - at));
				if (end == std::string_view::npos) {
					return out;
				}
				out += '\n';
				out += a_indent;
				at = end + 1;
			}
		}

		[[nodiscard]] std::string quoted_clip(std::string_view a_name, std::string_view a_prefix)
		{
			return fmt::format("{}, prefix \"{}\"", shown(a_name), shown(a_prefix));
		}

		// The blanks in front of a pattern are dropped, so "  abc" gives "abc". For a pattern that
		// is empty or all blanks the search returns npos, and min turns that into the size: substr
		// then gives an empty view, where npos itself would make it throw.
		[[nodiscard]] std::string_view trimmed_pattern(std::string_view a_pattern)
		{
			return a_pattern.substr(std::min(a_pattern.find_first_not_of(' '), a_pattern.size()));
		}

		[[nodiscard]] std::string trigger_list(const std::vector<Trigger>& a_list)
		{
			if (a_list.empty()) {
				return "none";
			}
			std::string out;
			for (const auto& trigger : a_list) {
				// The separator depends on the text so far being empty. That works because
				// trigger_text writes at least its ": ", so nothing but the first trigger meets an
				// empty string.
				out += (out.empty() ? "" : "; ") + trigger_text(trigger);
			}
			return out;
		}

		// Has the same shape as explanation, but fills the placeholders with the names gathered
		// from the whole group, where explanation takes them from a single message.
		[[nodiscard]] std::string group_explanation(const ProblemGroup& a_group)
		{
			auto text = shown(problem_meaning(a_group));
			// Tests the kind's own remedy, so that a kind without one does not end in a bare "To
			// fix: ".
			if (!line_kind(a_group.kind).remedy.empty()) {
				text += ". To fix: " + shown(problem_remedy(a_group));
			}
			return text;
		}

		// A line about another plugin's hook at a patch's place, with what it means.
		[[nodiscard]] std::string note_text(std::string_view a_note)
		{
			// The summary keeps a note as text without its kind, so the note is matched again here
			// as an info line. One that matches no kind, or a kind other than these two, is shown
			// without an explanation.
			const auto match = match_line("info", a_note);
			if (!match || (match->kind != LineKind::patch_shared && match->kind != LineKind::patch_displaced)) {
				return shown(a_note);
			}
			return fmt::format("{}: {}", shown(a_note), explanation(match->kind, a_note));
		}

		void run_part(const RunSummary& a_run, std::string& a_out)
		{
			a_out += fmt::format(
			    "Run: {}, {} to {}; {}, {}\n",
			    a_run.plugin_version ? fmt::format("{} v{}", TCMWD_PLUGIN_NAME, shown(*a_run.plugin_version))
			                         : std::string{"no version line"},
			    a_run.started.empty() ? "?" : shown(a_run.started), a_run.ended.empty() ? "?" : shown(a_run.ended),
			    counted(a_run.lines, "line", "lines"), counted(a_run.threads, "thread", "threads"));
			// The order of these branches matters. A run that logged success but also has patch
			// problems is not complete and has to reach the second branch, which lists them. The
			// third is then left with runs that began hooking and have neither a full success nor
			// a problem line to show.
			if (a_run.installation_complete()) {
				a_out += "Installation: every patch written (\"...success\")\n";
			} else if (!a_run.patch_problems.empty()) {
				a_out += "Installation: not complete:\n";
				for (const auto& line : a_run.patch_problems) {
					a_out += fmt::format("  {}\n", shown(line));
				}
			} else if (a_run.hooking) {
				a_out += "Installation: begun (\"Hooking...\") but never finished: the game stopped during it\n";
			} else {
				a_out += "Installation: no installation lines (the run ended before it)\n";
			}
			for (const auto& line : a_run.patch_notes) {
				a_out += fmt::format("  note: {}\n", note_text(line));
			}
			if (a_run.fatal) {
				a_out += fmt::format("The run ended with a fatal report: {}\n", indented(*a_run.fatal, "  "));
			}
			// may_still_be_written can be set for a file that ends in the middle of a line or of
			// an activation. With the cut line tested first, the second branch can only mean the
			// activation.
			if (a_run.cut_last_line) {
				a_out += a_run.may_still_be_written
				             ? "The file ends in the middle of a line: the game may still be writing it (the file "
				               "changed moments before it was read).\n"
				             : "The file ends in the middle of a line: the game stopped while it wrote it.\n";
			} else if (a_run.may_still_be_written) {
				a_out += "The file ends in the middle of an activation and changed moments before it was read: "
				         "the game may still be writing it.\n";
			}
		}

		void clip_part(const ClipSummary& a_clip, std::string& a_out)
		{
			// The line feed in front leaves a blank line before each clip, so callers add no
			// separator of their own.
			a_out += fmt::format("\nClip {}: prepared {}, activated {}\n", quoted_clip(a_clip.name, a_clip.prefix),
			                     counted(a_clip.prepared, "time", "times"), counted(a_clip.activated, "time", "times"));
			if (a_clip.cut.count > 0) {
				a_out += fmt::format("  {} cut short by \"the report after activation failed\" (first at line {}, "
				                     "thread {}): the game went on; the report's second half is missing\n",
				                     counted(a_clip.cut.count, "report", "reports"), a_clip.cut.first_line,
				                     shown(a_clip.cut.first_thread));
			}
			if (!a_clip.rewrites.empty()) {
				a_out += "  rewrites:\n";
				for (const auto& rewrite : a_clip.rewrites) {
					a_out += fmt::format("    {} -> {} ({})\n", shown(rewrite.from), shown(rewrite.to),
					                     counted(rewrite.count, "time", "times"));
				}
			}
			if (!a_clip.failures.empty()) {
				a_out += "  failures:\n";
				for (const auto& failure : a_clip.failures) {
					// A failure's message may run over several lines; its further lines get six
					// blanks, two more than the entry itself.
					a_out += fmt::format("    [{}] {} ({}): {}\n", shown(failure.level),
					                     indented(failure.message, "      "), counted(failure.count, "time", "times"),
					                     explanation(failure.kind, failure.message));
				}
			}
			if (!a_clip.binding_triggers.empty()) {
				a_out += "  binding triggers made from annotations:\n";
				for (const auto& binding : a_clip.binding_triggers) {
					a_out += fmt::format("    {} ({})\n", trigger_text(binding.trigger),
					                     counted(binding.count, "activation", "activations"));
				}
			}
			// Besides ending the part early, this guards the call of front() below, which needs at
			// least one group.
			if (a_clip.activations.empty()) {
				return;
			}
			// Adds up the groups listed here, which hold activations that reached their END, while
			// the heading's "activated" counts those begun. With 5 begun and groups of 3 and 1,
			// the heading says 5 times and the next line says "3 of 4 activations".
			std::uint64_t ended = 0;
			for (const auto& group : a_clip.activations) {
				ended += group.count;
			}
			const auto& usual = a_clip.activations.front();
			a_out += fmt::format("  usual final triggers ({} of {}): {}\n", usual.count,
			                     counted(ended, "activation", "activations"), trigger_list(usual.first.final));
			if (a_clip.activations.size() > 1) {
				a_out += "  activations whose final triggers differ:\n";
				// Starts at 1, since the group at 0 is the usual one and has just been written.
				for (std::size_t i = 1; i < a_clip.activations.size(); ++i) {
					const auto& group = a_clip.activations[i];
					a_out += fmt::format("    {} (first at line {}, thread {}, {}): {}\n",
					                     counted(group.count, "activation", "activations"), group.first.line,
					                     shown(group.first.thread), shown(group.first.time),
					                     trigger_list(group.first.final));
				}
			}
		}
	} // namespace

	std::string explanation(LineKind a_kind, std::string_view a_message)
	{
		const auto& info = line_kind(a_kind);
		// shown comes after the placeholders are filled, so that it also covers the parts of the
		// message put into the meaning.
		auto text = shown(explained(a_kind, a_message, info.meaning));
		if (!info.remedy.empty()) {
			text += ". To fix: " + shown(explained(a_kind, a_message, info.remedy));
		}
		return text;
	}

	std::string trigger_text(const Trigger& a_trigger)
	{
		// A payload that is present but empty still writes "with payload", which keeps it apart
		// from a trigger that has none.
		return a_trigger.payload ? fmt::format("{}: {} with payload {}", shown(a_trigger.time), shown(a_trigger.event),
		                                       shown(*a_trigger.payload))
		                         : fmt::format("{}: {}", shown(a_trigger.time), shown(a_trigger.event));
	}

	std::string format_log_text(const LogSummary& a_summary)
	{
		std::ostringstream out;
		write_log_text(a_summary, out);
		// Calling str() on the moved stream lets it hand over its buffer instead of copying the
		// text; the stream is not used again.
		return std::move(out).str();
	}

	void write_log_text(const LogSummary& a_summary, std::ostream& a_out)
	{
		std::string out;
		// For a foreign file this one sentence is the whole output, as the parts below would
		// describe a run that the file does not hold.
		if (!a_summary.is_plugin_log()) {
			a_out << fmt::format("This is not a log of {}: none of its {} is one the plugin writes.\n",
			                     TCMWD_PLUGIN_NAME, counted(a_summary.run.lines, "line", "lines"));
			return;
		}
		run_part(a_summary.run, out);
		if (a_summary.clips.empty()) {
			out += "\nNo synchronized clip was prepared or activated.\n";
		}
		// The first round also writes the run's part, which is still waiting in the string. Each
		// clip is appended, written and cleared in that order; without the clear, every later
		// round would write the earlier clips again.
		for (const auto& clip : a_summary.clips) {
			clip_part(clip, out);
			a_out << out;
			out.clear();
		}
		if (!a_summary.problems.empty()) {
			out += "\nProblems of the whole run, most frequent first:\n";
			for (const auto& problem : a_summary.problems) {
				const auto& info = line_kind(problem.kind);
				// The heading shows the kind's pattern rather than a message, because the lines of
				// a group may differ in their variable parts. The examples below show real
				// messages.
				out += fmt::format("  {} [{}] {}", counted(problem.count, "line", "lines"), shown(problem.level),
				                   trimmed_pattern(info.pattern));
				if (!problem.clips.empty()) {
					std::string clips;
					for (const auto& clip : problem.clips) {
						clips += (clips.empty() ? "" : ", ") + shown(clip);
					}
					out += fmt::format(" (clips: {})", clips);
				}
				out += fmt::format(": {}\n", group_explanation(problem));
				for (const auto& text : problem.examples) {
					// Nine blanks are the width of "    e.g. ", so the further lines of an example
					// stand exactly under its first.
					out += fmt::format("    e.g. {}\n", indented(text, "         "));
				}
			}
		}
		if (!a_summary.unfinished.empty()) {
			out += "\nUnfinished:\n";
			for (const auto& item : a_summary.unfinished) {
				// An empty clip name means that the summary kept no clip for this item, so words
				// stand in for the name and prefix.
				out += fmt::format("  {} of {} on thread {} from line {}: {}\n", item.what,
				                   item.clip.empty() ? std::string{"a clip not kept"}
				                                     : quoted_clip(item.clip, item.prefix),
				                   shown(item.thread), item.line, item.reason);
			}
		}
		if (!a_summary.stray.empty()) {
			out += "\nError and warning lines of no clip:\n";
			for (const auto& line : a_summary.stray) {
				out += fmt::format("  [{}] {} ({})\n", shown(line.level), indented(line.message, "    "),
				                   counted(line.count, "time", "times"));
			}
		}
		if (a_summary.unknown_lines > 0) {
			out += fmt::format("\nLines the reader does not know: {}\n", a_summary.unknown_lines);
			for (const auto& line : a_summary.unknown_examples) {
				// The text was already made visible when the summary kept it, so it is not passed
				// through shown here. Where it is only the start of the line, the dots and the
				// full byte count say so.
				out += fmt::format("  line {}: {}{}\n", line.line, line.text,
				                   line.whole ? std::string{} : fmt::format("... ({} bytes in all)", line.length));
			}
		}
		if (a_summary.not_itemized > 0) {
			out += fmt::format("\nThe log holds more than a summary keeps: {} left out of the lists above.\n",
			                   counted(a_summary.not_itemized, "item", "items"));
		}
		// Writes what was gathered since the last clip. With no clips at all, that still includes
		// the run's part.
		a_out << out;
	}
} // namespace tcmwd::check
