/*
 * Turns what the log reader found into ordered JSON, whose members keep the order they are
 * inserted in. Small builders make triggers, activations, runs and clips, and summary_json joins
 * them into one object. log_json returns that object whole, while write_log_json asks for it
 * without clips and adds them one at a time through a JsonWriter; both use clip_json, so a clip
 * has one form. An activation's seconds count from the run's start, which is therefore handed down
 * from the summary to activation_fields.
 */
#include "log/LogJson.h"

#include "log/ActivationTriggers.h"
#include "log/LogLine.h"

namespace tcmwd::check
{
	namespace
	{
		using json = nlohmann::ordered_json;

		// Both branches are made json because the conditional operator needs one common type. An
		// absent number becomes null, so its member is present either way.
		[[nodiscard]] json number_or_null(const std::optional<double>& a_number)
		{
			return a_number ? json(*a_number) : json(nullptr);
		}

		[[nodiscard]] json list_json(const std::vector<Trigger>& a_list)
		{
			json out = json::array();
			for (const auto& trigger : a_list) {
				out.push_back(trigger_json(trigger));
			}
			return out;
		}

		[[nodiscard]] json activation_json(const ActivationGroup& a_group, std::string_view a_run_started)
		{
			// update() adds the shared fields after these two, so count and first_line lead the
			// object; a field of the same name in activation_fields would overwrite them.
			json out{{"count", a_group.count}, {"first_line", a_group.first.line}};
			out.update(activation_fields(a_group.first, a_run_started));
			return out;
		}
	} // namespace

	json activation_fields(const Activation& a_activation, std::string_view a_run_started)
	{
		const auto& first = a_activation;
		// The seconds come from two parsed times: a run started at 07:25:20.275 and an activation
		// at 07:25:21.525 of the same day are 1250 ms apart, which gives 1.25. An empty
		// a_run_started does not have the length of a time and so gives null.
		json out{{"thread", first.thread},
		         {"time", first.time},
		         {"seconds", number_or_null(seconds_between(a_run_started, first.time))},
		         {"pre", list_json(first.pre)},
		         {"pre_absent", first.pre_absent},
		         {"original", list_json(first.original)},
		         {"binding", list_json(first.binding)},
		         {"final", list_json(first.final)}};
		out["end_name"] = first.end_name ? json(*first.end_name) : json(nullptr);
		out["triggers_left_out"] = first.triggers_dropped;
		return out;
	}

	json explanation_json(LineKind a_kind, std::string_view a_message)
	{
		const auto& info = line_kind(a_kind);
		return {{"meaning", explained(a_kind, a_message, info.meaning)},
		        {"remedy", explained(a_kind, a_message, info.remedy)}};
	}

	json trigger_json(const Trigger& a_trigger)
	{
		json out{{"time", a_trigger.time},
		         {"seconds", number_or_null(trigger_time_number(a_trigger.time))},
		         {"event", a_trigger.event}};
		out["payload"] = a_trigger.payload ? json(*a_trigger.payload) : json(nullptr);
		return out;
	}

	json run_json(const RunSummary& a_run)
	{
		const auto& run = a_run;
		return {{"plugin_version", run.plugin_version ? json(*run.plugin_version) : json(nullptr)},
		        {"started", run.started},
		        {"ended", run.ended},
		        {"lines", run.lines},
		        {"log_lines", run.log_lines},
		        {"threads", run.threads},
		        {"hooking", run.hooking},
		        {"success", run.success},
		        {"installation_complete", run.installation_complete()},
		        {"patch_problems", run.patch_problems},
		        {"patch_notes", run.patch_notes},
		        {"fatal", run.fatal ? json(*run.fatal) : json(nullptr)},
		        {"cut_last_line", run.cut_last_line},
		        {"may_still_be_written", run.may_still_be_written}};
	}

	namespace
	{

		[[nodiscard]] json clip_json(const ClipSummary& a_clip, std::string_view a_run_started)
		{
			json out{{"name", a_clip.name},
			         {"prefix", a_clip.prefix},
			         {"prepared", a_clip.prepared},
			         {"activated", a_clip.activated}};
			// With a count of 0 the first line and thread say nothing, so the whole member is null
			// rather than an object of empty values.
			out["cut_reports"] = a_clip.cut.count == 0 ? json(nullptr)
			                                           : json{{"count", a_clip.cut.count},
			                                                  {"first_line", a_clip.cut.first_line},
			                                                  {"thread", a_clip.cut.first_thread}};
			// An ordered_json object keeps its members in a vector, so adding a key may move the
			// others. This reference, like failures, bindings and differing below, is therefore
			// used only until the next key is added to out.
			auto& rewrites = out["rewrites"] = json::array();
			for (const auto& rewrite : a_clip.rewrites) {
				rewrites.push_back({{"from", rewrite.from}, {"to", rewrite.to}, {"count", rewrite.count}});
			}
			auto& failures = out["failures"] = json::array();
			for (const auto& failure : a_clip.failures) {
				json item{{"kind", line_kind(failure.kind).key},
				          {"level", failure.level},
				          {"message", failure.message},
				          {"count", failure.count}};
				// Adds meaning and remedy behind the four members above, filled in from this
				// failure's own message.
				item.update(explanation_json(failure.kind, failure.message));
				failures.push_back(std::move(item));
			}
			auto& bindings = out["binding_triggers"] = json::array();
			for (const auto& binding : a_clip.binding_triggers) {
				auto item = trigger_json(binding.trigger);
				item["count"] = binding.count;
				bindings.push_back(std::move(item));
			}
			out["usual_activation"] =
			    a_clip.activations.empty() ? json(nullptr) : activation_json(a_clip.activations.front(), a_run_started);
			auto& differing = out["differing_activations"] = json::array();
			// Starts at 1 because the front group has been written as the usual one; with one
			// group or none the list stays empty.
			for (std::size_t i = 1; i < a_clip.activations.size(); ++i) {
				differing.push_back(activation_json(a_clip.activations[i], a_run_started));
			}
			return out;
		}
	} // namespace

	namespace
	{
		// The summary, its clips left out when a_clips is false (an empty list in their place).
		[[nodiscard]] json summary_json(const LogSummary& a_summary, bool a_clips)
		{
			const auto& run = a_summary.run;
			json out;
			out["is_plugin_log"] = a_summary.is_plugin_log();
			out["run"] = run_json(run);
			// The key is set in both modes, which keeps "clips" between run and problems and gives
			// write_log_json_members a member of that name to refer to.
			auto& clips = out["clips"] = json::array();
			for (const auto& clip : a_summary.clips) {
				if (!a_clips) {
					break;
				}
				clips.push_back(clip_json(clip, run.started));
			}
			auto& problems = out["problems"] = json::array();
			for (const auto& problem : a_summary.problems) {
				const auto& info = line_kind(problem.kind);
				json item{{"kind", info.key},
				          {"level", problem.level},
				          {"count", problem.count},
				          {"line", info.pattern},
				          {"meaning", problem_meaning(problem)},
				          {"remedy", problem_remedy(problem)},
				          {"examples", problem.examples},
				          {"clips", problem.clips}};
				problems.push_back(std::move(item));
			}
			auto& stray = out["lines_of_no_clip"] = json::array();
			for (const auto& line : a_summary.stray) {
				// A stray line may have no kind, so line_kind is asked only when there is one.
				stray.push_back({{"kind", line.kind ? json(line_kind(*line.kind).key) : json(nullptr)},
				                 {"level", line.level},
				                 {"message", line.message},
				                 {"count", line.count}});
			}
			auto& unfinished = out["unfinished"] = json::array();
			for (const auto& item : a_summary.unfinished) {
				unfinished.push_back({{"what", item.what},
				                      {"clip", item.clip},
				                      {"prefix", item.prefix},
				                      {"thread", item.thread},
				                      {"line", item.line},
				                      {"reason", item.reason}});
			}
			json unknown{{"count", a_summary.unknown_lines}};
			auto& examples = unknown["examples"] = json::array();
			for (const auto& line : a_summary.unknown_examples) {
				examples.push_back(
				    {{"line", line.line}, {"text", line.text}, {"length", line.length}, {"whole", line.whole}});
			}
			out["unknown_lines"] = std::move(unknown);
			out["not_itemized"] = a_summary.not_itemized;
			return out;
		}
	} // namespace

	json log_json(const LogSummary& a_summary)
	{
		return summary_json(a_summary, true);
	}

	void write_log_json(JsonWriter& a_writer, const LogSummary& a_summary)
	{
		// write_log_json_members leaves opening and closing the object to its caller, so another
		// caller can put members of its own beside them.
		a_writer.open_object();
		write_log_json_members(a_writer, a_summary);
		a_writer.close();
	}

	void write_log_json_members(JsonWriter& a_writer, const LogSummary& a_summary)
	{
		write_members(a_writer, summary_json(a_summary, false), "clips", [&](JsonWriter& a_clips) {
			for (const auto& clip : a_summary.clips) {
				// The JSON of a clip is a temporary that ends with this statement, so it is gone
				// before the next one is made.
				a_clips.value(clip_json(clip, a_summary.run.started));
			}
		});
	}
} // namespace tcmwd::check
