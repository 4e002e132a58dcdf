#include "log/LogSummary.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>

#include "log/LogFile.h"
#include "log/LogLine.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::size_t npos = static_cast<std::size_t>(-1);
		// What the summary shows of open-ended things: the rest is counted.
		constexpr std::size_t max_triggers_per_list = 256;
		constexpr std::size_t max_unknown_examples = 20;
		constexpr std::size_t max_problem_examples = 3;
		constexpr std::size_t max_problem_clips = 5;
		constexpr std::size_t max_patch_lines = 32;
		constexpr std::size_t max_text = 512; // bytes of one name or message kept
		// Rough cost of an entry beside its texts.
		constexpr std::size_t entry_cost = 96;
		constexpr std::size_t thread_cost = 1024;
		constexpr std::size_t clip_cost = 512;

		struct TextHash
		{
			using is_transparent = void;
			std::size_t operator()(std::string_view a_text) const noexcept
			{
				return std::hash<std::string_view>{}(a_text);
			}
		};
		template <class V> using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

		[[nodiscard]] std::string kept(std::string_view a_text)
		{
			return std::string{a_text.substr(0, max_text)};
		}

		[[nodiscard]] std::string_view trimmed(std::string_view a_message) noexcept
		{
			const auto first = a_message.find_first_not_of(' ');
			return first == std::string_view::npos ? std::string_view{} : a_message.substr(first);
		}

		[[nodiscard]] std::size_t cost(const Trigger& a_trigger) noexcept
		{
			return entry_cost + a_trigger.time.size() + a_trigger.event.size() +
			       (a_trigger.payload ? a_trigger.payload->size() : 0);
		}

		[[nodiscard]] std::size_t cost(const Activation& a_activation) noexcept
		{
			std::size_t total = sizeof(Activation) + a_activation.thread.size() + a_activation.time.size();
			for (const auto* list :
			     {&a_activation.pre, &a_activation.original, &a_activation.binding, &a_activation.final}) {
				for (const auto& trigger : *list) {
					total += cost(trigger);
				}
			}
			for (const auto& problem : a_activation.problems) {
				total += entry_cost + problem.message.size();
			}
			return total;
		}

		// Texts of a trigger list joined so that two lists are equal exactly when their keys are.
		void append_key(std::string& a_key, const std::vector<Trigger>& a_list)
		{
			for (const auto& trigger : a_list) {
				a_key += trigger.time;
				a_key += '\x1f';
				a_key += trigger.event;
				a_key += trigger.payload ? '\x1f' : '\x1d';
				if (trigger.payload) {
					a_key += *trigger.payload;
				}
				a_key += '\x1e';
			}
		}

		enum class Section : std::uint8_t
		{
			none,
			pre,
			activating,
			original,
			binding,
			final,
		};

		struct ClipState
		{
			ClipSummary summary;
			TextMap<std::size_t> rewrites;
			TextMap<std::size_t> failures;
			TextMap<std::size_t> bindings;
			TextMap<std::size_t> activations;
		};

		struct ThreadState
		{
			std::string number;
			bool in_activation{false};
			std::size_t activation_clip{npos};
			Section section{Section::none};
			Activation activation;
			std::size_t activation_cost{0};
			bool in_fixup{false};
			std::size_t fixup_clip{npos};
			std::uint64_t fixup_line{0};
		};
	} // namespace

	bool LogSummary::is_plugin_log() const noexcept
	{
		return run.known_lines > 0;
	}

	struct LogSummariser::State
	{
		explicit State(std::size_t a_budget) : budget(a_budget) {}

		std::size_t budget;
		std::size_t used{0};
		LogSummary summary;
		std::vector<ClipState> clips;
		TextMap<std::size_t> clip_index;
		TextMap<ThreadState> threads;
		ThreadState untracked; // a thread beyond the budget: its lines count, nothing of them is kept
		// The threads of the latest lines: interleaved reports alternate between a few.
		static constexpr std::size_t recent_count = 16;
		std::array<std::pair<std::string, ThreadState*>, recent_count> recent{};
		std::size_t recent_next{0};
		std::array<std::optional<ProblemGroup>, line_kinds_count()> problems{};
		std::vector<LineKind> problem_order; // as they first appear
		bool last_unknown{false};
		TextMap<std::size_t> stray_index;
		std::string scratch;

		[[nodiscard]] bool take(std::size_t a_bytes) noexcept
		{
			if (used + a_bytes > budget) {
				++summary.not_itemized;
				return false;
			}
			used += a_bytes;
			return true;
		}

		void give_back(std::size_t a_bytes) noexcept { used -= std::min(used, a_bytes); }

		ThreadState& thread(std::string_view a_number)
		{
			for (auto& [number, state] : recent) {
				if (state && number == a_number) {
					return *state;
				}
			}
			auto found = threads.find(a_number);
			if (found == threads.end()) {
				if (!take(thread_cost + a_number.size())) {
					untracked = ThreadState{};
					return untracked;
				}
				found = threads.emplace(std::string{a_number}, ThreadState{}).first;
				found->second.number = kept(a_number);
			}
			auto& slot = recent[recent_next];
			recent_next = (recent_next + 1) % recent_count;
			slot.first.assign(a_number);
			slot.second = &found->second;
			return found->second;
		}

		std::size_t clip(std::string_view a_name, std::string_view a_prefix)
		{
			scratch.assign(a_name);
			scratch += '\0';
			scratch += a_prefix;
			if (const auto found = clip_index.find(scratch); found != clip_index.end()) {
				return found->second;
			}
			if (!take(clip_cost + 2 * scratch.size())) {
				return npos;
			}
			ClipState state;
			state.summary.name = kept(a_name);
			state.summary.prefix = kept(a_prefix);
			clips.push_back(std::move(state));
			clip_index.emplace(scratch, clips.size() - 1);
			return clips.size() - 1;
		}

		[[nodiscard]] static std::size_t current_clip(const ThreadState& a_thread) noexcept
		{
			if (a_thread.in_fixup) {
				return a_thread.fixup_clip;
			}
			return a_thread.in_activation ? a_thread.activation_clip : npos;
		}

		void problem(LineKind a_kind, std::string_view a_level, std::string_view a_message, std::size_t a_clip)
		{
			const auto message = trimmed(a_message);
			auto& group = problems[static_cast<std::size_t>(a_kind)];
			if (!group) {
				group = ProblemGroup{a_kind, std::string{a_level}, 0, {}, {}};
				problem_order.push_back(a_kind);
			}
			++group->count;
			if (group->examples.size() < max_problem_examples &&
			    std::find(group->examples.begin(), group->examples.end(), message) == group->examples.end() &&
			    take(entry_cost + message.size())) {
				group->examples.push_back(kept(message));
			}
			if (a_clip == npos) {
				count_stray(a_kind, a_level, message);
				return;
			}
			auto& state = clips[a_clip];
			if (group->clips.size() < max_problem_clips &&
			    std::find(group->clips.begin(), group->clips.end(), state.summary.name) == group->clips.end() &&
			    take(entry_cost + state.summary.name.size())) {
				group->clips.push_back(state.summary.name);
			}
			if (const auto found = state.failures.find(message); found != state.failures.end()) {
				++state.summary.failures[found->second].count;
				return;
			}
			if (take(entry_cost + 2 * message.size())) {
				state.summary.failures.push_back({a_kind, std::string{a_level}, kept(message), 1});
				state.failures.emplace(std::string{message}, state.summary.failures.size() - 1);
			}
		}

		void count_stray(std::optional<LineKind> a_kind, std::string_view a_level, std::string_view a_message)
		{
			scratch.assign(a_level);
			scratch += '\0';
			scratch += a_message;
			if (const auto found = stray_index.find(scratch); found != stray_index.end()) {
				++summary.stray[found->second].count;
				return;
			}
			if (take(entry_cost + 2 * scratch.size())) {
				summary.stray.push_back({a_kind, std::string{a_level}, kept(a_message), 1});
				stray_index.emplace(scratch, summary.stray.size() - 1);
			}
		}

		void unknown(std::string_view a_line, const LogLine* a_parsed)
		{
			++summary.unknown_lines;
			last_unknown = true;
			if (summary.unknown_examples.size() < max_unknown_examples && take(entry_cost + a_line.size())) {
				summary.unknown_examples.push_back({summary.run.lines, kept(a_line)});
			}
			if (a_parsed && (a_parsed->level == "warning" || a_parsed->level == "error")) {
				count_stray(std::nullopt, a_parsed->level, trimmed(a_parsed->message));
			}
		}

		void unfinished(std::string_view a_what, std::size_t a_clip, const ThreadState& a_thread, std::uint64_t a_line,
		                std::string_view a_reason)
		{
			if (!take(entry_cost * 2)) {
				return;
			}
			Unfinished item{std::string{a_what}, {}, {}, a_thread.number, a_line, std::string{a_reason}};
			if (a_clip != npos) {
				item.clip = clips[a_clip].summary.name;
				item.prefix = clips[a_clip].summary.prefix;
			}
			summary.unfinished.push_back(std::move(item));
		}

		void begin_fixup(ThreadState& a_thread, const LineMatch& a_match)
		{
			if (a_thread.in_fixup) {
				unfinished("fix-up", a_thread.fixup_clip, a_thread, a_thread.fixup_line,
				           "a new block began on the same thread before its \"== done ==\"");
			}
			a_thread.in_fixup = true;
			a_thread.fixup_line = summary.run.lines;
			a_thread.fixup_clip = clip(a_match.fields[0], a_match.fields[1]);
			if (a_thread.fixup_clip != npos) {
				++clips[a_thread.fixup_clip].summary.prepared;
			}
		}

		void rewrite(const ThreadState& a_thread, std::string_view a_from, std::string_view a_to)
		{
			const auto index = current_clip(a_thread);
			if (index == npos) {
				return;
			}
			auto& state = clips[index];
			scratch.assign(a_from);
			scratch += '\0';
			scratch += a_to;
			if (const auto found = state.rewrites.find(scratch); found != state.rewrites.end()) {
				++state.summary.rewrites[found->second].count;
				return;
			}
			if (take(entry_cost + 2 * scratch.size())) {
				state.summary.rewrites.push_back({kept(a_from), kept(a_to), 1});
				state.rewrites.emplace(scratch, state.summary.rewrites.size() - 1);
			}
		}

		void abandon_activation(ThreadState& a_thread)
		{
			give_back(a_thread.activation_cost);
			a_thread.activation_cost = 0;
			a_thread.in_activation = false;
			a_thread.section = Section::none;
			auto& activation = a_thread.activation;
			for (auto* list : {&activation.pre, &activation.original, &activation.binding, &activation.final}) {
				list->clear();
				if (list->capacity() > max_triggers_per_list) {
					list->shrink_to_fit();
				}
			}
			activation.problems.clear();
		}

		void begin_activation(ThreadState& a_thread, const LogLine& a_line, const LineMatch& a_match)
		{
			if (a_thread.in_fixup) {
				unfinished("fix-up", a_thread.fixup_clip, a_thread, a_thread.fixup_line,
				           "an activation began on the same thread before the block's \"== done ==\"");
				a_thread.in_fixup = false;
			}
			if (a_thread.in_activation) {
				unfinished("activation", a_thread.activation_clip, a_thread, a_thread.activation.line,
				           "a new START on the same thread before its END: the game stopped during the activation, "
				           "or the system gave the thread's number to a new thread");
				abandon_activation(a_thread);
			}
			a_thread.in_activation = true;
			a_thread.section = Section::none;
			a_thread.activation_clip = clip(a_match.fields[0], a_match.fields[1]);
			auto& activation = a_thread.activation;
			activation.thread = a_thread.number;
			activation.line = summary.run.lines;
			activation.time.assign(a_line.time);
			activation.pre_absent = false;
			activation.end_name.reset();
			activation.triggers_dropped = 0;
			if (a_thread.activation_clip != npos) {
				++clips[a_thread.activation_clip].summary.activated;
			}
		}

		void add_trigger(ThreadState& a_thread, const LineMatch& a_match, bool a_payload)
		{
			auto& activation = a_thread.activation;
			std::vector<Trigger>* list = nullptr;
			switch (a_thread.section) {
			case Section::pre:
				list = &activation.pre;
				break;
			case Section::original:
				list = &activation.original;
				break;
			case Section::binding:
				list = &activation.binding;
				break;
			case Section::final:
				list = &activation.final;
				break;
			case Section::none: // a trigger line outside the lists
			case Section::activating:
				return;
			}
			if (list == nullptr || !a_thread.in_activation || a_thread.activation_clip == npos) {
				return;
			}
			const auto size = entry_cost + a_match.fields[0].size() + a_match.fields[1].size() +
			                  (a_payload ? a_match.fields[2].size() : 0);
			if (list->size() >= max_triggers_per_list || !take(size)) {
				++activation.triggers_dropped;
				return;
			}
			a_thread.activation_cost += size;
			auto& trigger = list->emplace_back();
			trigger.time.assign(a_match.fields[0].substr(0, max_text));
			trigger.event.assign(a_match.fields[1].substr(0, max_text));
			if (a_payload) {
				trigger.payload.emplace(a_match.fields[2].substr(0, max_text));
			}
		}

		// Kept with the activation, so that its triggers can be told apart by what happened to them.
		void activation_problem(ThreadState& a_thread, LineKind a_kind, std::string_view a_message)
		{
			if (!a_thread.in_activation || a_thread.activation_clip == npos) {
				return;
			}
			auto& problems = a_thread.activation.problems;
			const auto message = trimmed(a_message).substr(0, max_text);
			const auto size = entry_cost + message.size();
			if (problems.size() >= max_triggers_per_list || !take(size)) {
				return;
			}
			a_thread.activation_cost += size;
			problems.push_back({a_kind, std::string{message}});
		}

		void end_activation(ThreadState& a_thread, const LineMatch& a_match)
		{
			if (!a_thread.in_activation) {
				return;
			}
			if (a_thread.activation_clip == npos) {
				abandon_activation(a_thread);
				return;
			}
			auto& state = clips[a_thread.activation_clip];
			auto& activation = a_thread.activation;
			if (a_match.fields[0] != state.summary.name) {
				activation.end_name = kept(a_match.fields[0]);
			}
			for (const auto& trigger : activation.binding) {
				scratch.clear();
				append_key(scratch, {trigger});
				if (const auto found = state.bindings.find(scratch); found != state.bindings.end()) {
					++state.summary.binding_triggers[found->second].count;
				} else if (take(cost(trigger) + scratch.size())) {
					state.summary.binding_triggers.push_back({trigger, 1});
					state.bindings.emplace(scratch, state.summary.binding_triggers.size() - 1);
				}
			}
			scratch.clear();
			append_key(scratch, activation.final);
			if (const auto found = state.activations.find(scratch); found != state.activations.end()) {
				++state.summary.activations[found->second].count;
			} else if (take(cost(activation) + scratch.size())) {
				state.summary.activations.push_back({activation, 1});
				state.activations.emplace(scratch, state.summary.activations.size() - 1);
			}
			abandon_activation(a_thread);
		}

		void installation_line(const LogLine& a_line, const LineMatch& a_match)
		{
			auto& run = summary.run;
			switch (a_match.kind) {
			case LineKind::hooking:
				run.hooking = true;
				return;
			case LineKind::success:
				run.success = true;
				return;
			case LineKind::patch_shared:
				if (run.patch_notes.size() < max_patch_lines && take(entry_cost + a_line.message.size())) {
					run.patch_notes.push_back(kept(a_line.message));
				}
				return;
			default:
				if (run.patch_problems.size() < max_patch_lines && take(entry_cost + a_line.message.size())) {
					run.patch_problems.push_back(kept(a_line.message));
				}
				problem(a_match.kind, a_line.level, a_line.message, npos);
			}
		}

		void line(std::string_view a_text)
		{
			auto& run = summary.run;
			++run.lines;
			last_unknown = false;
			const auto parsed = split_log_line(a_text);
			if (!parsed) {
				unknown(a_text, nullptr);
				return;
			}
			++run.log_lines;
			if (run.started.empty()) {
				run.started.assign(parsed->time);
			}
			run.ended.assign(parsed->time);
			const auto match = match_line(parsed->level, parsed->message);
			if (!match) {
				unknown(a_text, &*parsed);
				return;
			}
			++run.known_lines;
			auto& state = thread(parsed->thread);
			dispatch(state, *parsed, *match);
		}

		void dispatch(ThreadState& a_thread, const LogLine& a_line, const LineMatch& a_match)
		{
			using enum LineKind;
			const auto& info = line_kind(a_match.kind);
			switch (a_match.kind) {
			case version:
				if (!summary.run.plugin_version) {
					summary.run.plugin_version = kept(a_match.fields[0]);
				}
				return;
			case fatal:
			case load_failed:
				summary.run.fatal = kept(a_line.message);
				problem(a_match.kind, a_line.level, a_line.message, current_clip(a_thread));
				return;
			case fixup_start:
				begin_fixup(a_thread, a_match);
				return;
			case fixup_done:
				a_thread.in_fixup = false;
				return;
			case rewrite:
				this->rewrite(a_thread, a_match.fields[0], a_match.fields[1]);
				return;
			case start:
				begin_activation(a_thread, a_line, a_match);
				return;
			case end:
				end_activation(a_thread, a_match);
				return;
			case pre_heading:
				a_thread.section = Section::pre;
				return;
			case activating:
				a_thread.section = Section::activating;
				return;
			case done_activating:
				a_thread.section = Section::none;
				return;
			case original_heading:
				a_thread.section = Section::original;
				return;
			case binding_heading:
				a_thread.section = Section::binding;
				return;
			case final_heading:
				a_thread.section = Section::final;
				return;
			case no_pre:
				a_thread.activation.pre_absent = true;
				return;
			case trigger:
				add_trigger(a_thread, a_match, false);
				return;
			case trigger_payload:
				add_trigger(a_thread, a_match, true);
				return;
			default:
				break;
			}
			if (info.group == LineGroup::installation) {
				installation_line(a_line, a_match);
				return;
			}
			if (a_line.level == "warning" || a_line.level == "error" || a_line.level == "critical") {
				problem(a_match.kind, a_line.level, a_line.message, current_clip(a_thread));
				activation_problem(a_thread, a_match.kind, a_line.message);
			}
			// A block that stops halfway writes no "== done ==".
			if (a_match.kind == fixup_services || a_match.kind == fixup_failed) {
				a_thread.in_fixup = false;
			}
		}

		LogSummary finish()
		{
			for (auto& [number, thread] : threads) {
				if (thread.in_fixup) {
					unfinished("fix-up", thread.fixup_clip, thread, thread.fixup_line,
					           "the log ends before the block's \"== done ==\"");
				}
				if (thread.in_activation) {
					unfinished("activation", thread.activation_clip, thread, thread.activation.line,
					           "the log ends before its END: the game stopped during the activation");
				}
			}
			std::sort(summary.unfinished.begin(), summary.unfinished.end(),
			          [](const Unfinished& a, const Unfinished& b) { return a.line < b.line; });
			summary.run.threads = threads.size();
			for (auto& state : clips) {
				auto& clip = state.summary;
				const auto by_count = [](const auto& a, const auto& b) { return a.count > b.count; };
				std::stable_sort(clip.rewrites.begin(), clip.rewrites.end(), by_count);
				std::stable_sort(clip.failures.begin(), clip.failures.end(), by_count);
				std::stable_sort(clip.activations.begin(), clip.activations.end(), by_count);
				summary.clips.push_back(std::move(clip));
			}
			for (const auto kind : problem_order) {
				summary.problems.push_back(std::move(*problems[static_cast<std::size_t>(kind)]));
			}
			std::stable_sort(summary.problems.begin(), summary.problems.end(),
			                 [](const ProblemGroup& a, const ProblemGroup& b) { return a.count > b.count; });
			std::stable_sort(summary.stray.begin(), summary.stray.end(),
			                 [](const StrayLine& a, const StrayLine& b) { return a.count > b.count; });
			return std::move(summary);
		}
	};

	LogSummariser::LogSummariser(std::size_t a_budget) : _state(std::make_unique<State>(a_budget)) {}

	LogSummariser::~LogSummariser() = default;

	void LogSummariser::line(std::string_view a_line)
	{
		_state->line(a_line);
	}

	// A line the game could not finish is no line of an unknown kind.
	void LogSummariser::cut_last_line() noexcept
	{
		auto& summary = _state->summary;
		summary.run.cut_last_line = true;
		if (_state->last_unknown) {
			--summary.unknown_lines;
			if (!summary.unknown_examples.empty() && summary.unknown_examples.back().line == summary.run.lines) {
				summary.unknown_examples.pop_back();
			}
			_state->last_unknown = false;
		}
	}

	LogSummary LogSummariser::finish()
	{
		return _state->finish();
	}

	LogSummary summarise_log(std::string_view a_text, std::size_t a_budget)
	{
		LogSummariser summariser{a_budget};
		LineSplitter splitter;
		const auto on_line = [&](std::string_view a_line) { summariser.line(a_line); };
		splitter.feed(a_text, on_line);
		if (splitter.finish(on_line)) {
			summariser.cut_last_line();
		}
		return summariser.finish();
	}
} // namespace tcmwd::check
