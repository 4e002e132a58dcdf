/*
 * Builds the JSON of a comparison bottom-up: small helpers turn one kind of value each into a json
 * value, and clip_change_json and whole_json put them together. write_comparison_json is the way
 * in: it writes everything but the clips from one json object, then hands the clips over one at a
 * time, so the full list of clips is never held as JSON. Where something is absent the helpers
 * write null and keep the key, so a reader finds the same keys in each object.
 */
#include "log/ComparisonJson.h"

#include "log/LineKinds.h"
#include "log/LogJson.h"

namespace tcmwd::check
{
	namespace
	{
		using json = nlohmann::ordered_json;

		// Null and an empty string stay apart: no text gives null, a text that is there but empty
		// gives "".
		[[nodiscard]] json optional_text(const std::optional<std::string>& a_text)
		{
			return a_text ? json(*a_text) : json(nullptr);
		}

		// Null as a whole means no difference. Otherwise both sides are written, and a side
		// without a text is null: a value only the new run has gives {"before": null, "now":
		// "..."}.
		[[nodiscard]] json difference_json(const std::optional<Difference>& a_difference)
		{
			if (!a_difference) {
				return nullptr;
			}
			return {{"before", optional_text(a_difference->before)}, {"now", optional_text(a_difference->now)}};
		}

		// Null stands for a run in which the trigger has no fate, as the old run of an added one.
		[[nodiscard]] json fate_json(const std::optional<TriggerFate>& a_fate)
		{
			if (!a_fate) {
				return nullptr;
			}
			json out{{"failed", a_fate->failed}, {"final_event", a_fate->final_event}};
			out["cause"] = a_fate->cause ? json(line_kind(*a_fate->cause).key) : json(nullptr);
			// The message belongs to the cause, so without a cause both are null and only the
			// meaning explains the fate.
			out["message"] = a_fate->cause ? json(a_fate->message) : json(nullptr);
			out["meaning"] = a_fate->meaning;
			return out;
		}

		[[nodiscard]] json failures_json(const std::vector<FailureChange>& a_failures)
		{
			json out = json::array();
			for (const auto& failure : a_failures) {
				out.push_back({{"kind", line_kind(failure.kind).key},
				               {"level", failure.level},
				               {"message", failure.message},
				               {"count", failure.count}});
			}
			return out;
		}

		[[nodiscard]] json clips_json(const std::vector<ClipName>& a_clips)
		{
			json out = json::array();
			for (const auto& clip : a_clips) {
				out.push_back({{"name", clip.name},
				               {"prefix", clip.prefix},
				               {"prepared", clip.prepared},
				               {"activated", clip.activated}});
			}
			return out;
		}

		[[nodiscard]] json groups_json(const std::vector<GroupChange>& a_groups)
		{
			json out = json::array();
			for (const auto& group : a_groups) {
				// The kind's pattern goes out as "line" beside one example from the log, so a
				// reader gets both the general form and a real case.
				const auto& info = line_kind(group.kind);
				out.push_back({{"kind", info.key},
				               {"level", group.level},
				               {"count", group.count},
				               {"line", info.pattern},
				               {"example", group.example},
				               {"meaning", group.meaning}});
			}
			return out;
		}
	} // namespace

	json trigger_change_json(const TriggerChange& a_change)
	{
		json out{{"change", trigger_change_key(a_change.kind)}, {"binding", a_change.binding}};
		// The trigger's own fields are merged in flat, not nested. A key of trigger_json named
		// "change" or "binding" would overwrite the one set above.
		out.update(trigger_json(a_change.trigger));
		out["before"] = fate_json(a_change.before);
		out["now"] = fate_json(a_change.now);
		return out;
	}

	namespace
	{
		[[nodiscard]] json clip_change_json(const ClipComparison& a_clip)
		{
			const auto& clip = a_clip;
			json item{{"name", clip.name},
			          {"prefix", clip.prefix},
			          {"as_before", clip.as_before()},
			          {"triggers_compared", clip.triggers_compared}};
			// The ordered json keeps its members in a vector, so this reference holds only until
			// the next key is added to item: the list must be filled before "failures_new" is set.
			auto& triggers = item["triggers"] = json::array();
			for (const auto& change : clip.triggers) {
				triggers.push_back(trigger_change_json(change));
			}
			item["failures_new"] = failures_json(clip.failures_new);
			item["failures_gone"] = failures_json(clip.failures_gone);
			item["not_itemized"] = clip.not_itemized;
			return item;
		}

		// The comparison but its clips, an empty list in their place for the writer to stream.
		[[nodiscard]] json whole_json(const RunComparison& a_comparison)
		{
			json out{{"as_before", a_comparison.as_before()},
			         {"plugin_version", difference_json(a_comparison.plugin_version)},
			         {"game_version", difference_json(a_comparison.game_version)},
			         {"fatal", difference_json(a_comparison.fatal)}};
			const auto& installation = a_comparison.installation;
			out["installation"] = {{"verdict", difference_json(installation.verdict)},
			                       {"problems_new", installation.problems_new},
			                       {"problems_gone", installation.problems_gone},
			                       {"notes_new", installation.notes_new},
			                       {"notes_gone", installation.notes_gone}};
			// Setting the key here also fixes its place in the output, between "installation" and
			// "only_before".
			out["clips"] = json::array();
			out["only_before"] = clips_json(a_comparison.only_before);
			out["only_now"] = clips_json(a_comparison.only_now);
			out["problems_new"] = groups_json(a_comparison.problems_new);
			out["problems_gone"] = groups_json(a_comparison.problems_gone);
			out["before_incomplete"] = a_comparison.before_incomplete;
			out["now_incomplete"] = a_comparison.now_incomplete;
			return out;
		}
	} // namespace

	void write_comparison_json(JsonWriter& a_writer, const RunComparison& a_comparison)
	{
		a_writer.open_object();
		// The callback runs while write_members is at "clips"; each clip's json is built, written
		// and freed before the next.
		write_members(a_writer, whole_json(a_comparison), "clips", [&](JsonWriter& a_clips) {
			for (const auto& clip : a_comparison.clips) {
				a_clips.value(clip_change_json(clip));
			}
		});
		a_writer.close();
	}
} // namespace tcmwd::check
