/*
 * Says what happens in one followed log, each event either as text or as one line of JSON, and
 * hands the result to the shared FollowOutput. Text goes through say(), which labels the lines;
 * most JSON goes through emit(), which adds the game. Some state passes between events: so_far(),
 * installation() and restarted() set the run's start that activation() uses, summary() keeps the
 * run that later activations are compared with, and dropped() leaves a line for restarted() to
 * report. The counters run on over all the log's runs until stopped() gives them.
 */
#include "log/FollowReport.h"

#include <sstream>

#include <fmt/format.h>

#include "base/JsonText.h"
#include "base/Utf8.h"
#include "log/ActivationTriggers.h"
#include "log/ComparisonText.h"
#include "log/LogJson.h"
#include "log/LogText.h"
#include "log/RunComparison.h"

namespace tcmwd::check
{
	namespace
	{
		using json = nlohmann::ordered_json;

		[[nodiscard]] std::string clip_words(const ClipSummary& a_clip)
		{
			return fmt::format("{}, prefix \"{}\"", visible_field(a_clip.name), visible_field(a_clip.prefix));
		}

		[[nodiscard]] std::string trigger_words(const Trigger& a_trigger)
		{
			return visible_field(trigger_text(a_trigger));
		}

		// The trigger a row is about: the final one of a pair, else the one it has.
		[[nodiscard]] const Trigger* row_trigger(const TriggerRow& a_row) noexcept
		{
			return a_row.final ? a_row.final : a_row.before ? a_row.before : a_row.binding;
		}

		// Meant only for rows that are failures: any outcome but failed comes out as
		// "not_rewritten", so a rewritten row must not be passed.
		[[nodiscard]] std::string_view outcome_key(TriggerOutcome a_outcome) noexcept
		{
			return a_outcome == TriggerOutcome::failed ? "failed" : "not_rewritten";
		}

		struct Counts
		{
			std::uint64_t rewritten{0};
			std::uint64_t failed{0};
			std::uint64_t not_rewritten{0};
			std::uint64_t from_binding{0};
		};

		// One pass over the rows gives the numbers for both the text and the JSON. Outcomes
		// without a counter of their own are passed over, so the sum can be lower than the number
		// of rows.
		[[nodiscard]] Counts counts_of(const std::vector<TriggerRow>& a_rows) noexcept
		{
			Counts counts;
			for (const auto& row : a_rows) {
				switch (row.outcome) {
				case TriggerOutcome::rewritten:
					++counts.rewritten;
					break;
				case TriggerOutcome::failed:
					++counts.failed;
					break;
				case TriggerOutcome::not_rewritten:
					++counts.not_rewritten;
					break;
				case TriggerOutcome::from_binding:
					++counts.from_binding;
					break;
				default:
					break;
				}
			}
			return counts;
		}

		[[nodiscard]] json fate_json(const std::optional<TriggerFate>& a_fate)
		{
			if (!a_fate) {
				return nullptr;
			}
			// The cause's key stands under "kind", and the message is written as it is, even where
			// there is no cause.
			return {{"failed", a_fate->failed},
			        {"final_event", a_fate->final_event},
			        {"kind", a_fate->cause ? json(line_kind(*a_fate->cause).key) : json(nullptr)},
			        {"message", a_fate->message},
			        {"meaning", a_fate->meaning}};
		}

		[[nodiscard]] json changes_json(const std::vector<TriggerChange>& a_changes)
		{
			json out = json::array();
			for (const auto& change : a_changes) {
				json item{{"change", trigger_change_key(change.kind)}, {"binding", change.binding}};
				// Flattens the trigger's fields into the item, between the kind of change and the
				// two fates.
				item.update(trigger_json(change.trigger));
				item["before"] = fate_json(change.before);
				item["now"] = fate_json(change.now);
				out.push_back(std::move(item));
			}
			return out;
		}

		// A message of several lines with its further lines under its first.
		[[nodiscard]] std::string indented(std::string_view a_text, std::string_view a_indent)
		{
			std::string out;
			for (const char c : visible_text(a_text)) {
				out += c;
				if (c == '\n') {
					out += a_indent;
				}
			}
			return out;
		}
	} // namespace

	FollowReport::FollowReport(FollowOutput& a_out, bool a_json, FollowedLog a_log)
	    : _out(a_out), _json(a_json), _log(std::move(a_log))
	{}

	// The label goes before every line, not just the first, so that each line of a long event
	// still shows its game when several logs share the output. A final line break in the text adds
	// no empty line, while an empty line inside it is kept and labelled. The event is joined first
	// and handed over in one write.
	void FollowReport::say(std::string_view a_text)
	{
		std::string out;
		std::size_t at = 0;
		while (at < a_text.size()) {
			const auto end = a_text.find('\n', at);
			const auto line = a_text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
			out += _log.label;
			out += line;
			out += '\n';
			at = end == std::string_view::npos ? a_text.size() : end + 1;
		}
		_out.write(out);
	}

	// Takes the object by value since it may add to it. The game goes in last, and its key is left
	// out, not null, when a single file is followed.
	void FollowReport::emit(json a_object)
	{
		if (_log.game) {
			a_object["game"] = *_log.game;
		}
		_out.write(dump_json(a_object, JsonForm::one_line));
	}

	// Reading the flag also clears it: the next call gives false until another activation is
	// reported. Several activations between two calls count as one.
	bool FollowReport::take_activation() noexcept
	{
		return std::exchange(_activation_reported, false);
	}

	void FollowReport::following()
	{
		if (_json) {
			emit({{"event", "following"}, {"state", "following"}, {"log_file", _log.file}});
			return;
		}
		say(fmt::format("Following {}{}: each event is said as its last line is written; Ctrl+C stops.",
		                visible_field(_log.file),
		                _log.game ? fmt::format(" (the log of {})", visible_field(*_log.game)) : std::string{}));
	}

	// The path is null and not empty in the JSON, because there is no file to name; the reason
	// tells why.
	void FollowReport::unavailable(std::string_view a_problem)
	{
		if (_json) {
			emit({{"event", "following"}, {"state", "unavailable"}, {"log_file", nullptr}, {"reason", a_problem}});
			return;
		}
		say(fmt::format("Not followed{}: {}.",
		                _log.game ? fmt::format(", the log of {}", visible_field(*_log.game)) : std::string{},
		                visible_field(a_problem)));
	}

	void FollowReport::waiting(FileState a_state, bool a_seen_before)
	{
		std::string_view why;
		switch (a_state) {
		case FileState::missing:
		case FileState::dangling_link:
			// The same missing file means two things: before it was ever seen the plugin may not
			// have run yet, afterwards it was deleted or is about to be written anew.
			why = a_seen_before ? "it is gone (deleted, or the game is starting again); followed again when it is back"
			                    : "there is no such file yet (has the game run with the plugin?); followed when it "
			                      "appears";
			break;
		case FileState::folder:
		case FileState::not_a_file:
			why = "it is not a file (a folder, a device or a pipe), and only a file is read; waiting for one";
			break;
		case FileState::unreadable:
		// A regular file gets here as well: the state tells what is at the path, and waiting() is
		// about not being able to read it.
		case FileState::regular:
			why = "it cannot be read; trying again at each look";
			break;
		}
		if (_json) {
			emit({{"event", "following"}, {"state", "waiting"}, {"log_file", _log.file}, {"reason", why}});
			return;
		}
		say(fmt::format("Waiting for {}: {}.", visible_field(_log.file), why));
	}

	void FollowReport::so_far(const SummarySoFar& a_so_far)
	{
		// Kept for activation(), which hands it on with the activation's fields, so it must be set
		// before the first activation of the run is reported.
		_run_started = a_so_far.started;
		if (_json) {
			emit({{"event", "run"},
			      {"is_plugin_log", a_so_far.is_plugin_log},
			      {"plugin_version", a_so_far.plugin_version ? json(*a_so_far.plugin_version) : json(nullptr)},
			      {"started", a_so_far.started},
			      {"lines", a_so_far.lines},
			      {"clips", a_so_far.clips},
			      {"activations", a_so_far.activations},
			      {"problem_lines", a_so_far.problem_lines}});
			return;
		}
		// The empty log is taken first; otherwise it would be described as 0 lines that are not
		// the plugin's.
		if (a_so_far.lines == 0) {
			say("So far: the log is empty.");
			return;
		}
		if (!a_so_far.is_plugin_log) {
			say(fmt::format("So far: {}, none of them one the plugin writes.",
			                counted(a_so_far.lines, "line", "lines")));
			return;
		}
		say(fmt::format("So far: the run {}begun at {}: {}, {}, {}, {}.",
		                a_so_far.plugin_version
		                    ? fmt::format("of {} v{} ", TCMWD_PLUGIN_NAME, visible_field(*a_so_far.plugin_version))
		                    : std::string{},
		                a_so_far.started.empty() ? "?" : visible_field(a_so_far.started),
		                counted(a_so_far.lines, "line", "lines"), counted(a_so_far.clips, "clip", "clips"),
		                counted(a_so_far.activations, "activation", "activations"),
		                counted(a_so_far.problem_lines, "problem line", "problem lines")));
	}

	// Reported on its own, apart from the counts of so_far(), and the start is set again from the
	// run itself.
	void FollowReport::installation(const RunSummary& a_run)
	{
		_run_started = a_run.started;
		if (_json) {
			// The fields are picked from run_json, so this event and the run in a summary give
			// them under the same names with the same values.
			auto run = run_json(a_run);
			emit({{"event", "installation"},
			      {"hooking", run["hooking"]},
			      {"success", run["success"]},
			      {"installation_complete", run["installation_complete"]},
			      {"patch_problems", run["patch_problems"]},
			      {"patch_notes", run["patch_notes"]}});
			return;
		}
		std::string text = a_run.installation_complete() ? "Installation: every patch written (\"...success\")"
		                                                 : "Installation: not complete:";
		if (!a_run.installation_complete()) {
			for (const auto& line : a_run.patch_problems) {
				text += fmt::format("\n  {}", visible_field(line));
			}
		}
		// Notes are listed whether or not the installation is complete, while the problems above
		// appear only if it is not.
		for (const auto& line : a_run.patch_notes) {
			text += fmt::format("\n  note: {}", visible_field(line));
		}
		say(text);
	}

	// Works out the rows, their counts and the changes since the run before once, ahead of the
	// choice of form, so that text and JSON rest on the same findings and the counters move the
	// same way in both.
	void FollowReport::activation(const ClipSummary& a_clip, const Activation& a_activation)
	{
		++_activations;
		// Picked up by take_activation(), which lets the page be written sooner.
		_activation_reported = true;
		const auto rows = activation_triggers(a_activation, a_clip.prefix);
		const auto counts = counts_of(rows);
		// What changed since the run before, where that run activated the clip to its END.
		std::optional<std::vector<TriggerChange>> changes;
		// Stays empty in the first run and for a clip the run before did not have. An empty
		// optional means that nothing was compared; an empty list inside it means that nothing
		// changed.
		if (_previous) {
			if (const auto* before = find_clip(*_previous, a_clip.name, a_clip.prefix)) {
				changes = compare_with_clip(*before, a_activation);
			}
		}
		// Counts activations and not triggers: one with two failed triggers and one not rewritten
		// adds 1.
		if (counts.failed + counts.not_rewritten > 0) {
			++_failed_activations;
		}
		if (_json) {
			json object{{"event", "activation"},     {"clip", a_clip.name},         {"prefix", a_clip.prefix},
			            {"line", a_activation.line}, {"prepared", a_clip.prepared}, {"activated", a_clip.activated}};
			object.update(activation_fields(a_activation, _run_started));
			object["rewritten"] = counts.rewritten;
			object["failed"] = counts.failed;
			object["not_rewritten"] = counts.not_rewritten;
			object["from_binding"] = counts.from_binding;
			// Null tells that there was nothing to compare with; "as_before" true with an empty
			// list tells that the comparison found no change.
			object["since_previous_run"] =
			    changes ? json{{"as_before", changes->empty()}, {"changes", changes_json(*changes)}} : json(nullptr);
			// The list is the last key put in the object on purpose: the ordered json keeps its
			// members in a vector, and another key could move them and leave this reference
			// dangling.
			auto& failures = object["failed_triggers"] = json::array();
			for (const auto& row : rows) {
				if (!row.is_failure()) {
					continue;
				}
				const auto* trigger = row_trigger(row);
				// Without a trigger the time and event are still written, as nulls, so that the
				// item keeps these keys.
				json item = trigger ? trigger_json(*trigger) : json{{"time", nullptr}, {"event", nullptr}};
				item["outcome"] = outcome_key(row.outcome);
				item["kind"] = row.cause ? json(line_kind(row.cause->kind).key) : json(nullptr);
				item["message"] = row.cause ? json(row.cause->message) : json(nullptr);
				item["meaning"] = row.meaning;
				// The remedy is an empty string without a cause, where the kind and message are
				// null.
				item["remedy"] = row.cause ? explanation_json(row.cause->kind, row.cause->message)["remedy"] : json("");
				failures.push_back(std::move(item));
			}
			emit(std::move(object));
			return;
		}
		std::string text =
		    fmt::format("{} activation of {} on thread {} (line {}; activated {}): {}, {} rewritten",
		                visible_field(a_activation.time), clip_words(a_clip), visible_field(a_activation.thread),
		                a_activation.line, counted(a_clip.activated, "time", "times"),
		                counted(a_activation.final.size(), "final trigger", "final triggers"), counts.rewritten);
		// Zero counts are left out of the text, so an activation without failures stays one short
		// line; the JSON always has all four counts.
		if (counts.failed > 0) {
			text += fmt::format(", {} failed", counts.failed);
		}
		if (counts.not_rewritten > 0) {
			text += fmt::format(", {} not rewritten", counts.not_rewritten);
		}
		if (counts.from_binding > 0) {
			text += fmt::format(", {} made from annotations", counts.from_binding);
		}
		if (a_activation.triggers_dropped > 0) {
			text += fmt::format(" ({} beyond what a list keeps)",
			                    counted(a_activation.triggers_dropped, "trigger", "triggers"));
		}
		for (const auto& row : rows) {
			if (!row.is_failure()) {
				continue;
			}
			const auto* trigger = row_trigger(row);
			// A row without a trigger can only be named by what it came from.
			const auto what = trigger ? trigger_words(*trigger) : std::string{"an annotation"};
			// A cause is the log's own line, so its level and message are quoted with an
			// explanation. Without one, only the row's meaning can tell what went wrong.
			if (row.cause) {
				text += fmt::format("\n  failed: {}: [{}] {}: {}", what, line_kind(row.cause->kind).level,
				                    visible_field(row.cause->message),
				                    visible_field(explanation(row.cause->kind, row.cause->message)));
			} else if (row.outcome == TriggerOutcome::failed) {
				text += fmt::format("\n  failed: {}: {}", what, visible_field(row.meaning));
			} else {
				text += fmt::format("\n  not rewritten: {}: {}", what, visible_field(row.meaning));
			}
		}
		if (changes) {
			// The same words as in the full comparison of two runs, on a single line: "as before",
			// or the count and each change.
			text += fmt::format("\n  since the run before: {}", visible_field(trigger_changes_text(*changes)));
		}
		say(text);
	}

	// A fix-up adds nothing to the counters, so its failures do not show up in the totals of
	// stopped(). It is not compared with the run before either.
	void FollowReport::fixup(const ClipSummary& a_clip, const Fixup& a_fixup)
	{
		if (_json) {
			json object{{"event", "fixup"},
			            {"clip", a_clip.name},
			            {"prefix", a_clip.prefix},
			            {"thread", a_fixup.thread},
			            {"line", a_fixup.line},
			            {"time", a_fixup.time},
			            {"rewrites", a_fixup.rewrites}};
			// Last key of the object, for the reference to stay valid while the list is filled.
			auto& failures = object["failures"] = json::array();
			for (const auto& problem : a_fixup.problems) {
				json item{{"kind", line_kind(problem.kind).key},
				          {"level", line_kind(problem.kind).level},
				          {"message", problem.message}};
				// Adds the explanation's fields beside the kind, level and message, the remedy
				// among them.
				item.update(explanation_json(problem.kind, problem.message));
				failures.push_back(std::move(item));
			}
			emit(std::move(object));
			return;
		}
		std::string text =
		    fmt::format("{} fix-up of {} on thread {} (line {}): {} rewritten, {}:", visible_field(a_fixup.time),
		                clip_words(a_clip), visible_field(a_fixup.thread), a_fixup.line, a_fixup.rewrites,
		                counted(a_fixup.problems.size(), "failure", "failures"));
		for (const auto& problem : a_fixup.problems) {
			text += fmt::format("\n  [{}] {}: {}", line_kind(problem.kind).level, visible_field(problem.message),
			                    visible_field(explanation(problem.kind, problem.message)));
		}
		say(text);
	}

	// The meaning comes from the kind of line and is the same for every report; the level and
	// message are the log's own.
	void FollowReport::fatal(std::string_view a_level, std::string_view a_message)
	{
		++_fatal;
		const auto& info = line_kind(LineKind::fatal);
		if (_json) {
			emit({{"event", "fatal"}, {"level", a_level}, {"message", a_message}, {"meaning", info.meaning}});
			return;
		}
		// A report can run over several lines: the further ones are moved in under the first, and
		// say() then labels each of them.
		say(fmt::format("Fatal report: [{}] {}\n  {}", visible_field(a_level), indented(a_message, "  "),
		                info.meaning));
	}

	void FollowReport::unknown(const UnknownLine& a_line)
	{
		++_unknown;
		if (_json) {
			emit({{"event", "unknown"},
			      {"line", a_line.line},
			      {"text", a_line.text},
			      {"length", a_line.length},
			      {"whole", a_line.whole}});
			return;
		}
		// The text may be only the start of a long line; if so, the full length in bytes is given
		// after it.
		say(fmt::format("Line {} is not one the plugin writes: {}{}", a_line.line, a_line.text,
		                a_line.whole ? std::string{} : fmt::format("... ({} bytes in all)", a_line.length)));
	}

	void FollowReport::dropped(std::string_view a_start, std::uint64_t a_length)
	{
		// At most the start of the line is shown, since a line cut off by a restart can be very
		// long.
		auto start = visible_start(a_start, 200);
		if (_json) {
			// In JSON the line is no event of its own: it waits here and goes out with the
			// restart, so dropped() has to be called before restarted(). The text form says it at
			// once.
			_dropped.emplace(std::move(start.text), a_length);
			return;
		}
		say(fmt::format("A line the game was writing when it started again is dropped ({}): {}{}",
		                counted(a_length, "byte", "bytes"), start.text,
		                start.whole && a_length == a_start.size() ? "" : "..."));
	}

	void FollowReport::summary(const LogSummary& a_summary)
	{
		// From here on activations are compared with this summary, so it must come when the run is
		// over: in the middle of a run, the rest of it would be compared with its own beginning.
		_previous = a_summary;
		if (_json) {
			// A run of many clips is never held whole as JSON: only its line is.
			std::ostringstream line;
			JsonWriter writer{line, JsonForm::one_line};
			writer.open_object();
			writer.key("event");
			writer.value("summary");
			writer.key("log_file");
			writer.value(_log.file);
			write_log_json_members(writer, a_summary);
			// This path does not go through emit(), so the game is added here, last as it is
			// there.
			if (_log.game) {
				writer.key("game");
				writer.value(*_log.game);
			}
			writer.close();
			// Calling str() on the moved stream lets it give up its buffer instead of copying a
			// long line.
			_out.write(std::move(line).str());
			return;
		}
		say(fmt::format("Summary of the run:\n{}", format_log_text(a_summary)));
	}

	void FollowReport::restarted(std::string_view a_time, std::string_view a_reason)
	{
		// An empty time means that the new run has not written its first line. The start then
		// stays empty until so_far() or installation() brings it, and the old run's start is not
		// carried over.
		_run_started = a_time;
		if (_json) {
			json object{{"event", "restart"},
			            {"time", a_time.empty() ? json(nullptr) : json(a_time)},
			            {"reason", a_reason},
			            {"dropped_line", nullptr}};
			if (_dropped) {
				object["dropped_line"] = {{"text", _dropped->first}, {"length", _dropped->second}};
				// Cleared once reported, or the next restart would give the same line again.
				_dropped.reset();
			}
			emit(std::move(object));
			return;
		}
		say(a_time.empty()
		        ? fmt::format("The game started again ({}); the new run's first line is not written yet.", a_reason)
		        : fmt::format("The game started again at {} ({}).", visible_field(a_time), a_reason));
	}

	// The activations, fatal reports and unknown lines are totals over all runs of this log, while
	// the exit code speaks for the last run alone. follow() calls this after the follower has
	// stopped, so nothing is reported after it.
	void FollowReport::stopped(std::uint64_t a_runs, int a_code)
	{
		if (_json) {
			emit({{"event", "stopped"},
			      {"log_file", _log.file},
			      {"runs", a_runs},
			      {"activations", _activations},
			      {"activations_with_failures", _failed_activations},
			      {"fatal_reports", _fatal},
			      {"unknown_lines", _unknown},
			      {"exit_code", a_code}});
			return;
		}
		say(fmt::format("Stopped following {}: {} seen, {}, {} with triggers that failed or were not rewritten, {}, "
		                "{}; exit code {}, as --log gives for the last run.",
		                visible_field(_log.file), counted(a_runs, "run", "runs"),
		                counted(_activations, "activation", "activations"), _failed_activations,
		                counted(_fatal, "fatal report", "fatal reports"),
		                counted(_unknown, "unknown line", "unknown lines"), a_code));
	}
} // namespace tcmwd::check
