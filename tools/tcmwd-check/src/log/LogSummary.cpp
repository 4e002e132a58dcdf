/*
 * Turns a log's lines, fed one at a time, into a LogSummary. Each line is split and matched to a
 * kind, its thread's state is looked up, and dispatch moves that thread through its fix-up block
 * or activation report, whose results are added to the clip named at the start. Texts are paid for
 * from one byte budget; when it runs out, items are left out and counted as not itemized while the
 * plain line counters go on. A critical message stays open until the next line in the log's form,
 * or the end, closes it. finish() closes what is open, sorts and moves the summary out, so it
 * comes last; snapshot() runs it on a copy instead.
 */
#include "log/LogSummary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "base/Utf8.h"
#include "base/Words.h"
#include "log/LineSplitter.h"
#include "log/LogDecoder.h"
#include "log/LogLine.h"

namespace tcmwd::check
{
	namespace
	{
		// Stands for no index: a clip the budget refused, a line outside any clip, or a guess not
		// made yet.
		constexpr std::size_t npos = static_cast<std::size_t>(-1);
		// What the summary shows of open-ended things: the rest is counted.
		constexpr std::size_t max_triggers_per_list = 256;
		constexpr std::size_t max_unknown_examples = 20;
		constexpr std::size_t unknown_shown_characters = 200;
		constexpr std::size_t max_problem_examples = 3;
		constexpr std::size_t max_problem_clips = 5;
		constexpr std::size_t max_named = 5;
		constexpr std::size_t max_patch_lines = 32;
		constexpr std::size_t max_text = 512;        // bytes of one name or message kept
		constexpr std::size_t max_fatal_text = 4096; // a fatal report's message, all its lines
		// Rough cost of an entry beside its texts.
		constexpr std::size_t entry_cost = 96;
		constexpr std::size_t thread_cost = 1024;
		constexpr std::size_t clip_cost = 512;
		// A thread's open report keeps its texts in buffers that it uses again for the next one;
		// larger ones are given back.
		constexpr std::size_t kept_list_capacity = std::size_t{16} << 10;

		// With is_transparent here and std::equal_to<> in the maps, find() takes a string_view
		// directly, so looking up a repeated text builds no std::string.
		struct TextHash
		{
			using is_transparent = void;
			std::size_t operator()(std::string_view a_text) const noexcept
			{
				return std::hash<std::string_view>{}(a_text);
			}
		};
		template <class V> using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
		using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

		// Cuts a text to max_text bytes for showing. The maps' keys are mostly made from the uncut
		// text, so two long names that differ only after byte 512 remain two entries that look
		// alike.
		[[nodiscard]] std::string kept(std::string_view a_text)
		{
			return std::string{a_text.substr(0, max_text)};
		}

		// At most a_size bytes of a_text (a substr that cannot throw, for the lines' hot path).
		[[nodiscard]] std::string_view head(std::string_view a_text, std::size_t a_size) noexcept
		{
			return {a_text.data(), std::min(a_text.size(), a_size)};
		}

		// Removes leading spaces only; a message of nothing but spaces becomes empty.
		[[nodiscard]] std::string_view trimmed(std::string_view a_message) noexcept
		{
			const auto first = a_message.find_first_not_of(' ');
			return first == std::string_view::npos ? std::string_view{} : a_message.substr(first);
		}

		// What a trigger kept in a summary takes from the budget: for a 5-byte time and a 10-byte
		// event without a payload, 96 + 5 + 10 = 111.
		[[nodiscard]] std::size_t cost(const Trigger& a_trigger) noexcept
		{
			return entry_cost + a_trigger.time.size() + a_trigger.event.size() +
			       (a_trigger.payload ? a_trigger.payload->size() : 0);
		}

		// One trigger of a list under way: where its texts lie in the list's key.
		struct TriggerSpan
		{
			// Offset of the trigger's time in TriggerList::key. The lengths below fit 16 bits
			// because add_trigger cuts each text to max_text before it gets here.
			std::uint32_t at{0};
			std::uint16_t time{0};
			std::uint16_t event{0};
			std::uint16_t payload{0};
			bool has_payload{false};

			[[nodiscard]] std::uint32_t size() const noexcept
			{
				return std::uint32_t{time} + event + payload + (has_payload ? 4U : 3U);
			}
		};

		// The triggers of one list of an open report, joined into one key so that two lists are
		// equal exactly when their keys are: each trigger's time, 1F, its event, then 1F and its
		// payload or 1D without one, and 1E. The key is what the report's lists are grouped by, and
		// its bytes are the triggers' texts, kept while the report is open.
		struct TriggerList
		{
			std::string key;
			std::vector<TriggerSpan> spans;

			// The texts must already be cut to lengths that fit TriggerSpan's 16 bits. The key is
			// grown once and then written in place; time "0.100" and event "Foo" without a payload
			// add 5 + 3 texts bytes and three separators, 11 in all. A null a_payload means no
			// payload, which differs from an empty one: the separator after the event is 1D
			// instead of 1F.
			void add(std::string_view a_time, std::string_view a_event, const std::string_view* a_payload)
			{
				TriggerSpan span;
				span.at = static_cast<std::uint32_t>(key.size());
				span.time = static_cast<std::uint16_t>(a_time.size());
				span.event = static_cast<std::uint16_t>(a_event.size());
				span.has_payload = a_payload != nullptr;
				span.payload = a_payload ? static_cast<std::uint16_t>(a_payload->size()) : std::uint16_t{0};
				key.resize(key.size() + span.size());
				// Taken only after the resize, which may move the key's bytes.
				auto* out = key.data() + span.at;
				const auto put = [&](std::string_view a_text, char a_after) {
					std::memcpy(out, a_text.data(), a_text.size());
					out += a_text.size();
					*out++ = a_after;
				};
				put(a_time, '\x1f');
				if (a_payload) {
					put(a_event, '\x1f');
					put(*a_payload, '\x1e');
				} else {
					put(a_event, '\x1d');
					*out = '\x1e';
				}
				spans.push_back(span);
			}

			// A view into key: it holds until the next add() or clear(), so a caller that keeps it
			// must copy it.
			[[nodiscard]] std::string_view trigger_key(const TriggerSpan& a_span) const noexcept
			{
				return std::string_view{key}.substr(a_span.at, a_span.size());
			}

			// Cuts the texts out again by the span's lengths, stepping over one separator after
			// the time and a second one after the event.
			[[nodiscard]] Trigger trigger(const TriggerSpan& a_span) const
			{
				const std::string_view text = key;
				Trigger out{std::string{text.substr(a_span.at, a_span.time)},
				            std::string{text.substr(a_span.at + a_span.time + 1, a_span.event)}, std::nullopt};
				if (a_span.has_payload) {
					out.payload.emplace(text.substr(a_span.at + a_span.time + a_span.event + 2, a_span.payload));
				}
				return out;
			}

			[[nodiscard]] std::vector<Trigger> triggers() const
			{
				std::vector<Trigger> out;
				out.reserve(spans.size());
				for (const auto& span : spans) {
					out.push_back(trigger(span));
				}
				return out;
			}

			// Empties the list for the thread's next report. Usual buffers keep their capacity, so
			// a run of reports allocates little; a key grown past kept_list_capacity is released
			// together with its spans.
			void clear()
			{
				if (key.capacity() > kept_list_capacity) {
					std::string{}.swap(key);
					std::vector<TriggerSpan>{}.swap(spans);
				}
				key.clear();
				spans.clear();
			}
		};

		// Which list of a report the thread's trigger lines belong to at the moment. The headings
		// set it; under none and activating a trigger line is dropped.
		enum class Section : std::uint8_t
		{
			none,
			pre,
			activating,
			original,
			binding,
			final,
		};

		// A plain enum so that its values index OpenReport::lists. list_count is both the array's
		// size and the "no list" value in add_trigger.
		enum List : std::uint8_t
		{
			pre_list,
			original_list,
			binding_list,
			final_list,
			list_count,
		};

		// An entry of one of a clip's maps found before: its index and its key (held by the map).
		struct Found
		{
			std::size_t index{npos};
			std::string_view key;
		};

		// One clip's summary with the maps that find its entries again. The maps hold indexes into
		// the summary's vectors, so those vectors may only be appended to until finish() sorts
		// them.
		struct ClipState
		{
			ClipSummary summary;
			TextMap<std::size_t> rewrites;
			TextMap<std::size_t> failures;
			TextMap<std::size_t> bindings;
			TextMap<std::size_t> activations;
			// A clip's blocks and reports repeat: what came last time is tried before the maps.
			// Each rewrite's successor within a block (npos: none yet) and a block's first; the
			// latest report's activation and its binding triggers by their places.
			std::vector<std::size_t> next_rewrite;
			std::size_t first_rewrite{npos};
			Found last_activation;
			std::vector<Found> last_bindings;
		};

		// The open report of a thread, until its END makes it an activation.
		struct OpenReport
		{
			std::uint64_t line{0};
			std::string time;
			std::array<TriggerList, list_count> lists;
			bool pre_absent{false};
			std::uint64_t triggers_dropped{0};
			std::vector<ActivationProblem> problems; // the error and warning lines of its thread
			std::size_t cost{0};                     // taken from the budget for its triggers and problems
		};

		// Where one thread stands. A fix-up block can be open inside an activation, so the two
		// have separate flags and clips; activation_clip and fixup_clip mean something only while
		// their flag is set.
		struct ThreadState
		{
			std::string number;
			bool in_activation{false};
			std::size_t activation_clip{npos};
			Section section{Section::none};
			OpenReport report;
			bool in_fixup{false};
			std::size_t fixup_clip{npos};
			std::uint64_t fixup_line{0};
			// The block's latest rewrite and its clip (npos: none in this block yet).
			std::size_t last_rewrite{npos};
			std::size_t rewrite_clip{npos};
			// The block as an event, kept while events are handed on.
			Fixup fixup;
		};

		// A thread's number of up to eight digits as one word, 0 for a longer one: its bytes as they lie
		// in memory with zeros after them (digits hold no zero byte, so the length is in the word).
		// a_readable bytes from its first are in the line (the message follows it): a whole word is
		// read where it can be, as it can for a number of seven digits or more.
		[[nodiscard]] std::uint64_t thread_key(std::string_view a_number, std::size_t a_readable) noexcept
		{
			constexpr std::size_t word = sizeof(std::uint64_t);
			const auto size = a_number.size();
			// Zero doubles as "no key": digits are never zero bytes, so no number of one to eight
			// digits gives it, and thread() then goes to the map.
			if (size > word || size == 0) {
				return 0;
			}
			std::uint64_t bytes = 0;
			if (a_readable >= word) {
				std::memcpy(&bytes, a_number.data(), word);
				// The word read may run on into the text after the number, and those bytes are
				// masked off. On a little-endian machine "1234" keeps the low 32 bits, 0x34333231;
				// a big-endian one keeps the high ones. Eight digits need no mask, and shifting by
				// 64 bits would be undefined.
				if (size < word) {
					const auto first_bytes = (std::uint64_t{1} << (8 * size)) - 1;
					bytes &=
					    std::endian::native == std::endian::little ? first_bytes : ~(~std::uint64_t{0} >> (8 * size));
				}
				return bytes;
			}
			// Fewer than eight bytes are left in the line, so only the number's own are copied;
			// the rest of the word is already zero and the key comes out the same as by the other
			// way.
			std::memcpy(&bytes, a_number.data(), size);
			return bytes;
		}

		// The problem groups' state beside what they show: which of a kind's parts its meaning
		// names, and every different name seen there.
		struct GroupState
		{
			// Runs parallel to ProblemGroup::named and to seen: entry i of all three is the same
			// placeholder. problem_group fills them together.
			std::vector<std::size_t> fields; // the match's field of each of the group's named parts
			std::vector<TextSet> seen;
		};

		// The list of a group's names at a placeholder, as its meaning reads it.
		[[nodiscard]] std::string names_text(const NamedPart& a_part, const TextForm& a_form)
		{
			// Happens when the budget refused the names, or when no match of this kind had that
			// field.
			if (a_part.names.empty()) {
				return a_form.words("(names not kept)");
			}
			const auto shown = a_part.names.size();
			std::vector<std::string> fields;
			for (const auto& name : a_part.names) {
				fields.push_back(a_form.field(name));
			}
			// At most max_named names are stored while count goes on: with 8 different names seen
			// and 5 stored, the text lists the 5 and tells of 3 more.
			return first_and_more(fields, a_part.count > shown ? a_part.count - shown : 0, sentence_list);
		}

		// Fills the placeholders of a kind's meaning or remedy with the names collected in the
		// group. A placeholder the group has no part for is written as it stands.
		[[nodiscard]] std::string group_explained(const ProblemGroup& a_group, std::string_view a_text,
		                                          const TextForm& a_form)
		{
			std::string out;
			for_each_placeholder(
			    a_text, [&](std::string_view a_between) { out += a_form.words(a_between); },
			    [&](std::string_view a_placeholder) {
				    const auto part =
				        std::find_if(a_group.named.begin(), a_group.named.end(),
				                     [&](const NamedPart& a_part) { return a_part.placeholder == a_placeholder; });
				    out += part == a_group.named.end() ? a_form.words(a_placeholder) : names_text(*part, a_form);
			    });
			return out;
		}
	} // namespace

	// One line of a known kind is enough; lines that merely have the log's form do not count.
	bool LogSummary::is_plugin_log() const noexcept
	{
		return run.known_lines > 0;
	}

	// Patch notes do not matter here: a patch written over another plugin's hook still counts as
	// installed, while one patch problem makes this false even after the success line.
	bool RunSummary::installation_complete() const noexcept
	{
		return success && patch_problems.empty();
	}

	std::string problem_meaning(const ProblemGroup& a_group, const TextForm& a_form)
	{
		return group_explained(a_group, line_kind(a_group.kind).meaning, a_form);
	}

	std::string problem_remedy(const ProblemGroup& a_group, const TextForm& a_form)
	{
		return group_explained(a_group, line_kind(a_group.kind).remedy, a_form);
	}

	struct LogSummariser::State
	{
		explicit State(std::size_t a_budget) : budget(a_budget) {}

		// In estimated bytes, not measured memory: entry_cost and the like stand for what an entry
		// needs beside its texts.
		std::size_t budget;
		std::size_t used{0};
		LogSummary summary;
		std::vector<ClipState> clips;
		TextMap<std::size_t> clip_index;
		// recent holds pointers to these states. An unordered_map keeps its elements in place when
		// it grows, and nothing is erased here, so the pointers hold as long as the map does.
		TextMap<ThreadState> threads;
		ThreadState untracked; // a thread beyond the budget: its lines count, nothing of them is kept
		// The threads of the latest lines: interleaved reports alternate between a few.
		static constexpr unsigned recent_bits = 6;
		// 64 places used as 32 pairs, a key of 0 marking an empty one. The pointers lead into
		// threads of this same State.
		std::array<std::pair<std::uint64_t, ThreadState*>, std::size_t{1} << recent_bits> recent{};
		// Indexed by LineKind, like problem_states; a group exists once a line of its kind was
		// taken in as a problem.
		std::array<std::optional<ProblemGroup>, line_kinds_count()> problems{};
		std::array<GroupState, line_kinds_count()> problem_states{};
		std::vector<LineKind> problem_order; // as they first appear
		bool last_unknown{false};
		bool changed_lately{false}; // the file changed moments before it was read
		TextMap<std::size_t> stray_index;
		// Shared buffer for building lookup keys without allocating anew. Its content lasts only
		// until the next method that builds a key, so it must not be held across such a call.
		std::string scratch;
		LogEvents* events{nullptr};
		// Its fields point into the line being read and are of no use once line() returns.
		// close_fatal matches into a variable of its own, as it runs while a new line is being
		// taken in.
		LineMatch found;                             // the latest line's
		std::array<char, log_time_size> last_time{}; // the time of the latest line in the log's form
		// A critical line is taken in once the lines that continue its message have come.
		struct OpenFatal
		{
			bool open{false};
			LineKind kind{LineKind::fatal};
			std::string level;
			std::string message;
			// Noted when the critical line comes, because the thread may have moved on by the time
			// the message is closed.
			std::size_t clip{npos};
			bool handed_on{false}; // as an event
		} open_fatal;

		// Asks the budget for a_bytes. A refusal takes nothing and counts one item as left out, so
		// callers should ask only when they would really store the item, after testing for
		// duplicates and full lists.
		[[nodiscard]] bool take(std::size_t a_bytes) noexcept
		{
			if (used + a_bytes > budget) {
				++summary.not_itemized;
				return false;
			}
			used += a_bytes;
			return true;
		}

		// Clamped at zero, as used is unsigned and would wrap round.
		void give_back(std::size_t a_bytes) noexcept { used -= std::min(used, a_bytes); }

		// Interleaved reports alternate between a few threads: the latest ones are kept in pairs of
		// places chosen by a hash of their keys, found without a search.
		ThreadState& thread(std::string_view a_number, std::size_t a_readable)
		{
			const auto key = thread_key(a_number, a_readable);
			auto mixed = key;
			mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9;
			mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EB;
			// The top six bits of the mixed key choose a place and clearing the lowest bit gives
			// the start of its pair: 37 becomes 36, so places 36 and 37 are searched.
			const auto place = static_cast<std::size_t>(mixed >> (64 - recent_bits)) & ~std::size_t{1};
			auto* pair = &recent[place];
			// Without this test a key of 0 would match an empty place and its null pointer would
			// be followed.
			if (key != 0) {
				for (std::size_t i = 0; i < 2; ++i) {
					if (pair[i].first == key) {
						return *pair[i].second;
					}
				}
			}
			auto found = threads.find(a_number);
			if (found == threads.end()) {
				if (!take(thread_cost + a_number.size())) {
					// Reset at each call, so nothing carries over from one refused line to the
					// next: a START there still counts for its clip, but its triggers and its END
					// find no open report.
					untracked = ThreadState{};
					return untracked;
				}
				found = threads.emplace(std::string{a_number}, ThreadState{}).first;
				found->second.number = kept(a_number);
			}
			if (key != 0) {
				// The first place goes to the first thread that hashes to the pair and stays its
				// own; later ones replace each other in the second. A replaced thread is found
				// through the map again.
				auto& slot = pair[0].second == nullptr ? pair[0] : pair[1];
				slot = {key, &found->second};
			}
			return found->second;
		}

		// Finds or adds the clip of this name and prefix and returns its index, or npos when the
		// budget refuses. The zero byte between them keeps "ab" + "c" apart from "a" + "bc".
		std::size_t clip(std::string_view a_name, std::string_view a_prefix)
		{
			scratch.assign(a_name);
			scratch += '\0';
			scratch += a_prefix;
			if (const auto found = clip_index.find(scratch); found != clip_index.end()) {
				return found->second;
			}
			// The texts are charged twice, once for the summary and once for the map's key: name
			// "Idle" with prefix "A" makes a 6-byte key and costs 512 + 12 = 524.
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

		// The clip that a line of this thread is about. An open fix-up block goes before the
		// activation around it, and npos is also the answer when the budget refused that clip.
		[[nodiscard]] static std::size_t current_clip(const ThreadState& a_thread) noexcept
		{
			if (a_thread.in_fixup) {
				return a_thread.fixup_clip;
			}
			return a_thread.in_activation ? a_thread.activation_clip : npos;
		}

		// Returns the kind's group, made at its first line with that line's level. It takes
		// nothing from the budget, since there can be no more groups than kinds.
		ProblemGroup& problem_group(LineKind a_kind, std::string_view a_level)
		{
			const auto index = static_cast<std::size_t>(a_kind);
			auto& group = problems[index];
			if (group) {
				return *group;
			}
			group = ProblemGroup{a_kind, std::string{a_level}, 0, {}, {}, {}};
			problem_order.push_back(a_kind);
			// The parts that the meaning or the remedy names, each once.
			const auto& info = line_kind(a_kind);
			const auto parts = pattern_parts(a_kind);
			auto& state = problem_states[index];
			for (std::size_t i = 0; i < parts.size() && i < LineMatch::max_fields; ++i) {
				const bool named = info.meaning.find(parts[i]) != std::string_view::npos ||
				                   info.remedy.find(parts[i]) != std::string_view::npos;
				// A placeholder may occur twice in a pattern; only its first field is followed, so
				// that a name is not counted for two parts.
				const bool again = std::any_of(group->named.begin(), group->named.end(),
				                               [&](const NamedPart& a_part) { return a_part.placeholder == parts[i]; });
				if (named && !again) {
					group->named.push_back({std::string{parts[i]}, {}, 0});
					state.fields.push_back(i);
					state.seen.emplace_back();
				}
			}
			return *group;
		}

		// Adds the match's names to the group's parts, each different name once. Names are
		// compared after the cut to max_text. One the budget refuses is not remembered, so count
		// covers the names that were recorded.
		void name_in_group(ProblemGroup& a_group, const LineMatch& a_match)
		{
			auto& state = problem_states[static_cast<std::size_t>(a_group.kind)];
			for (std::size_t i = 0; i < state.fields.size(); ++i) {
				if (state.fields[i] >= a_match.field_count) {
					continue;
				}
				const auto name = a_match.fields[state.fields[i]].substr(0, max_text);
				auto& seen = state.seen[i];
				// The duplicate test stands first so that a repeated name asks nothing of the
				// budget.
				if (seen.contains(name) || !take(entry_cost + name.size())) {
					continue;
				}
				seen.emplace(name);
				auto& part = a_group.named[i];
				++part.count;
				if (part.names.size() < max_named) {
					part.names.emplace_back(name);
				}
			}
		}

		// Takes one problem line into its kind's group and then into either the clip's failures
		// or, without a clip, the stray lines. The group's count rises whatever the budget says;
		// examples, names and clips are extras with limits of their own.
		void problem(const LineMatch& a_match, std::string_view a_level, std::string_view a_message, std::size_t a_clip)
		{
			const auto message = trimmed(a_message);
			auto& group = problem_group(a_match.kind, a_level);
			++group.count;
			name_in_group(group, a_match);
			if (group.examples.size() < max_problem_examples &&
			    std::find(group.examples.begin(), group.examples.end(), message) == group.examples.end() &&
			    take(entry_cost + message.size())) {
				group.examples.push_back(kept(message));
			}
			if (a_clip == npos) {
				count_stray(a_match.kind, a_level, message);
				return;
			}
			auto& state = clips[a_clip];
			// Compared by name alone, so clips that share a name under different prefixes are
			// listed once.
			if (group.clips.size() < max_problem_clips &&
			    std::find(group.clips.begin(), group.clips.end(), state.summary.name) == group.clips.end() &&
			    take(entry_cost + state.summary.name.size())) {
				group.clips.push_back(state.summary.name);
			}
			if (const auto found = state.failures.find(message); found != state.failures.end()) {
				++state.summary.failures[found->second].count;
				return;
			}
			if (take(entry_cost + 2 * message.size())) {
				state.summary.failures.push_back({a_match.kind, std::string{a_level}, kept(message), 1});
				state.failures.emplace(std::string{message}, state.summary.failures.size() - 1);
			}
		}

		// Counts a line that belongs to no clip, grouped by level and message. The kind is not
		// part of the key; a_kind is nullopt for lines of unknown kinds.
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

		void unknown(std::string_view a_line, std::uint64_t a_length, const LogLine* a_parsed)
		{
			++summary.unknown_lines;
			last_unknown = true;
			if (events) {
				auto start = visible_start(a_line, unknown_shown_characters);
				// a_length is the line's full length, which can be more than the text handed in;
				// the example is whole only if neither step shortened it.
				const bool whole = start.whole && a_length == a_line.size();
				events->unknown({summary.run.lines, std::move(start.text), a_length, whole});
			}
			if (summary.unknown_examples.size() < max_unknown_examples) {
				auto start = visible_start(a_line, unknown_shown_characters);
				if (take(entry_cost + start.text.size())) {
					const bool whole = start.whole && a_length == a_line.size();
					summary.unknown_examples.push_back({summary.run.lines, std::move(start.text), a_length, whole});
				}
			}
			// A warning or error of an unknown kind may still matter to the reader, so it also
			// appears among the stray lines. a_parsed is null when the line did not have the log's
			// form.
			if (a_parsed && (a_parsed->level == "warning" || a_parsed->level == "error")) {
				count_stray(std::nullopt, a_parsed->level, trimmed(a_parsed->message));
			}
		}

		// Records a block or report that never reached its closing line. The thread's state must
		// still be that of the unfinished item, so callers do this before they reset it; without a
		// clip the name and prefix stay empty.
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

		void begin_fixup(ThreadState& a_thread, const LogLine& a_line, const LineMatch& a_match)
		{
			if (a_thread.in_fixup) {
				unfinished("fix-up", a_thread.fixup_clip, a_thread, a_thread.fixup_line,
				           "a new block began on the same thread before its \"== done ==\"");
			}
			a_thread.in_fixup = true;
			// Makes the block's first rewrite start from the clip's first_rewrite instead of
			// following on from the previous block.
			a_thread.rewrite_clip = npos;
			a_thread.fixup_line = summary.run.lines;
			if (events) {
				a_thread.fixup.thread = a_thread.number;
				a_thread.fixup.line = summary.run.lines;
				a_thread.fixup.time.assign(a_line.time);
				a_thread.fixup.rewrites = 0;
				a_thread.fixup.problems.clear();
			}
			a_thread.fixup_clip = clip(a_match.fields[0], a_match.fields[1]);
			if (a_thread.fixup_clip != npos) {
				++clips[a_thread.fixup_clip].summary.prepared;
			}
		}

		// Kept for the block's event; an activation's report holds its fix-up's lines itself.
		void fixup_problem(ThreadState& a_thread, LineKind a_kind, std::string_view a_message)
		{
			auto& problems = a_thread.fixup.problems;
			// Inside an activation, activation_problem keeps the message instead, so it is not
			// handed on twice.
			if (!events || !a_thread.in_fixup || a_thread.in_activation || problems.size() >= max_triggers_per_list) {
				return;
			}
			problems.push_back({a_kind, std::string{trimmed(a_message).substr(0, max_text)}});
		}

		// Closes the block and hands it on as an event if it had problems, its clip is known and
		// it was not part of an activation. A closing line without an open block is ignored.
		void end_fixup(ThreadState& a_thread)
		{
			if (!a_thread.in_fixup) {
				return;
			}
			a_thread.in_fixup = false;
			auto& fixup = a_thread.fixup;
			if (events && !a_thread.in_activation && a_thread.fixup_clip != npos && !fixup.problems.empty()) {
				events->fixup(clips[a_thread.fixup_clip].summary, fixup);
			}
			fixup.problems.clear();
		}

		// Counts one rewrite for the clip. Blocks of a clip tend to repeat in order, so the
		// successor of the last rewrite is tried first: after a block A, B, first_rewrite is A and
		// A's successor is B, and the next such block needs no map lookup. A wrong guess goes to
		// the map and the link is then corrected.
		void rewrite(ThreadState& a_thread, std::string_view a_from, std::string_view a_to)
		{
			const auto index = current_clip(a_thread);
			if (index == npos) {
				return;
			}
			if (a_thread.in_fixup) {
				++a_thread.fixup.rewrites;
			}
			auto& state = clips[index];
			auto& rewrites = state.summary.rewrites;
			const auto previous = a_thread.rewrite_clip == index ? a_thread.last_rewrite : npos;
			const auto guess = previous == npos ? state.first_rewrite : state.next_rewrite[previous];
			auto found = guess;
			// The stored texts are cut to max_text, so a longer one cannot be judged by comparing
			// with them and goes to the map, whose keys are uncut.
			if (guess == npos || a_from.size() > max_text || a_to.size() > max_text || rewrites[guess].from != a_from ||
			    rewrites[guess].to != a_to) {
				scratch.assign(a_from);
				scratch += '\0';
				scratch += a_to;
				if (const auto known = state.rewrites.find(scratch); known != state.rewrites.end()) {
					found = known->second;
				} else if (take(entry_cost + 2 * scratch.size())) {
					found = rewrites.size();
					rewrites.push_back({kept(a_from), kept(a_to), 0});
					state.next_rewrite.push_back(npos);
					state.rewrites.emplace(scratch, found);
				} else {
					// The thread's last rewrite is left alone, so the next line is guessed from
					// the last one that was recorded.
					return;
				}
			}
			++rewrites[found].count;
			(previous == npos ? state.first_rewrite : state.next_rewrite[previous]) = found;
			a_thread.last_rewrite = found;
			a_thread.rewrite_clip = index;
		}

		// Drops the open report and returns its cost to the budget. Reports that were completed
		// end here too, as their kept copy has been paid for separately. activation_clip is not
		// reset; in_activation tells whether it holds.
		void abandon_activation(ThreadState& a_thread)
		{
			give_back(a_thread.report.cost);
			a_thread.report.cost = 0;
			a_thread.in_activation = false;
			a_thread.section = Section::none;
			for (auto& list : a_thread.report.lists) {
				list.clear();
			}
			a_thread.report.problems.clear();
		}

		// Opens a report. What the thread left open is noted as unfinished first, while its clip
		// and line are still there. The lists need no clearing here, because abandon_activation
		// empties them whenever a report ends.
		void begin_activation(ThreadState& a_thread, const LogLine& a_line, const LineMatch& a_match)
		{
			if (a_thread.in_fixup) {
				unfinished("fix-up", a_thread.fixup_clip, a_thread, a_thread.fixup_line,
				           "an activation began on the same thread before the block's \"== done ==\"");
				// Only the flag is cleared: a block interrupted this way gives no fix-up event.
				a_thread.in_fixup = false;
			}
			if (a_thread.in_activation) {
				unfinished("activation", a_thread.activation_clip, a_thread, a_thread.report.line,
				           "a new START on the same thread before its END: the game stopped during the activation, "
				           "or the system gave the thread's number to a new thread");
				abandon_activation(a_thread);
			}
			a_thread.in_activation = true;
			a_thread.section = Section::none;
			a_thread.activation_clip = clip(a_match.fields[0], a_match.fields[1]);
			auto& report = a_thread.report;
			report.line = summary.run.lines;
			report.time.assign(a_line.time);
			report.pre_absent = false;
			report.triggers_dropped = 0;
			if (a_thread.activation_clip != npos) {
				++clips[a_thread.activation_clip].summary.activated;
			}
		}

		void add_trigger(ThreadState& a_thread, const LineMatch& a_match, bool a_payload)
		{
			auto& report = a_thread.report;
			List list = list_count;
			switch (a_thread.section) {
			case Section::pre:
				list = pre_list;
				break;
			case Section::original:
				list = original_list;
				break;
			case Section::binding:
				list = binding_list;
				break;
			case Section::final:
				list = final_list;
				break;
			case Section::none: // a trigger line outside the lists
			case Section::activating:
				return;
			}
			if (list == list_count || !a_thread.in_activation || a_thread.activation_clip == npos) {
				return;
			}
			// The original triggers are written without payloads (time and event alone): there, " with
			// payload " is part of the event's name.
			const bool whole_event = a_payload && list == original_list;
			if (whole_event) {
				a_payload = false;
			}
			const auto time = head(a_match.fields[0], max_text);
			// Both fields are views into the same line, so the span from the first byte of one to
			// the last byte of the other restores the text between them: "Foo" and "Bar" become
			// "Foo with payload Bar" again.
			const auto event = head(whole_event ? std::string_view{a_match.fields[1].data(),
			                                                       static_cast<std::size_t>(a_match.fields[2].data() +
			                                                                                a_match.fields[2].size() -
			                                                                                a_match.fields[1].data())}
			                                    : a_match.fields[1],
			                        max_text);
			const auto payload = a_payload ? head(a_match.fields[2], max_text) : std::string_view{};
			// The cost of the trigger as the activation will keep it.
			const auto size = entry_cost + time.size() + event.size() + payload.size();
			auto& triggers = report.lists[list];
			// A full list is tested first, so that it asks nothing of the budget. Either way the
			// report counts the trigger as dropped.
			if (triggers.spans.size() >= max_triggers_per_list || !take(size)) {
				++report.triggers_dropped;
				return;
			}
			report.cost += size;
			triggers.add(time, event, a_payload ? &payload : nullptr);
		}

		// Copies the report's texts out instead of moving them, since the list buffers are used
		// again and end_activation may need a second copy for the event.
		[[nodiscard]] Activation activation_of(const ThreadState& a_thread) const
		{
			const auto& report = a_thread.report;
			Activation out;
			out.thread = a_thread.number;
			out.line = report.line;
			out.time = report.time;
			out.pre = report.lists[pre_list].triggers();
			out.original = report.lists[original_list].triggers();
			out.binding = report.lists[binding_list].triggers();
			out.final = report.lists[final_list].triggers();
			out.pre_absent = report.pre_absent;
			out.triggers_dropped = report.triggers_dropped;
			out.problems = report.problems;
			return out;
		}

		// Kept with the activation, so that its triggers can be told apart by what happened to them.
		void activation_problem(ThreadState& a_thread, LineKind a_kind, std::string_view a_message)
		{
			if (!a_thread.in_activation || a_thread.activation_clip == npos) {
				return;
			}
			auto& problems = a_thread.report.problems;
			const auto message = trimmed(a_message).substr(0, max_text);
			const auto size = entry_cost + message.size();
			if (problems.size() >= max_triggers_per_list || !take(size)) {
				return;
			}
			// Added to the report's cost so that abandon_activation returns it with the triggers'
			// share.
			a_thread.report.cost += size;
			problems.push_back({a_kind, std::string{message}});
		}

		// Turns the open report into counts: its binding triggers one by one, then the whole
		// activation, grouped by its final list alone. A group shows the first report that had
		// that final list; later ones only raise its count. An END without a START is ignored.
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
			const auto& report = a_thread.report;
			const auto& binding = report.lists[binding_list];
			if (state.last_bindings.size() < binding.spans.size()) {
				state.last_bindings.resize(binding.spans.size());
			}
			for (std::size_t i = 0; i < binding.spans.size(); ++i) {
				const auto key = binding.trigger_key(binding.spans[i]);
				auto& last = state.last_bindings[i];
				// Tries the trigger that stood at this place in the clip's previous report.
				// last.key views the map's own key and not the report's buffer, which is cleared
				// below.
				if (last.index != npos && last.key == key) {
					++state.summary.binding_triggers[last.index].count;
				} else if (const auto found = state.bindings.find(key); found != state.bindings.end()) {
					++state.summary.binding_triggers[found->second].count;
					last = {found->second, found->first};
				} else if (auto trigger = binding.trigger(binding.spans[i]); take(cost(trigger) + key.size())) {
					state.summary.binding_triggers.push_back({std::move(trigger), 1});
					const auto added = state.bindings.emplace(key, state.summary.binding_triggers.size() - 1).first;
					last = {added->second, added->first};
				}
			}
			const std::string_view final_key = report.lists[final_list].key;
			auto& last = state.last_activation;
			// The index is tested first because a report without final triggers has an empty key,
			// which would equal that of a Found never set.
			if (last.index != npos && last.key == final_key) {
				++state.summary.activations[last.index].count;
			} else if (const auto found = state.activations.find(final_key); found != state.activations.end()) {
				++state.summary.activations[found->second].count;
				last = {found->second, found->first};
			} else if (take(sizeof(Activation) + a_thread.number.size() + report.time.size() + report.cost +
			                final_key.size())) {
				auto activation = activation_of(a_thread);
				if (a_match.fields[0] != state.summary.name) {
					activation.end_name = kept(a_match.fields[0]);
				}
				state.summary.activations.push_back({std::move(activation), 1});
				const auto added = state.activations.emplace(final_key, state.summary.activations.size() - 1).first;
				last = {added->second, added->first};
			}
			// Handed on for each completed report of a known clip, repeated or refused by the
			// budget alike. The activation is built again because the first copy was moved into
			// the summary.
			if (events) {
				auto activation = activation_of(a_thread);
				if (a_match.fields[0] != state.summary.name) {
					activation.end_name = kept(a_match.fields[0]);
				}
				events->activation(state.summary, activation);
			}
			abandon_activation(a_thread);
		}

		// The report after activation failed: the thread's report ends there, and the game went on.
		void cut_activation(ThreadState& a_thread)
		{
			if (a_thread.in_activation && a_thread.activation_clip != npos) {
				auto& cut = clips[a_thread.activation_clip].summary.cut;
				if (cut.count++ == 0) {
					cut.first_line = a_thread.report.line;
					cut.first_thread = a_thread.number;
				}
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
				if (events) {
					events->installation(run);
				}
				return;
			case LineKind::patch_shared:
			case LineKind::patch_displaced:
				// Written all the same, over another plugin's hook.
				if (run.patch_notes.size() < max_patch_lines && take(entry_cost + a_line.message.size())) {
					run.patch_notes.push_back(kept(a_line.message));
				}
				return;
			default:
				if (run.patch_problems.size() < max_patch_lines && take(entry_cost + a_line.message.size())) {
					run.patch_problems.push_back(kept(a_line.message));
				}
				// Installation lines belong to no clip, so they are counted among the stray lines
				// as well as in their kind's group.
				problem(a_match, a_line.level, a_line.message, npos);
				if (events && a_match.kind == LineKind::patches_missed) {
					events->installation(run);
				}
			}
		}

		// Appends a further line of the critical message, up to max_fatal_text bytes in all; what
		// goes beyond is dropped.
		void continue_fatal(std::string_view a_text)
		{
			auto& message = open_fatal.message;
			if (message.size() < max_fatal_text) {
				message += '\n';
				message.append(a_text.substr(0, max_fatal_text - message.size()));
			}
		}

		// Takes the complete critical message into the summary. With several in one log, run.fatal
		// holds the last one, while the problem groups count them all.
		void close_fatal()
		{
			if (!open_fatal.open) {
				return;
			}
			open_fatal.open = false;
			auto& message = open_fatal.message;
			while (message.ends_with('\n')) {
				message.pop_back();
			}
			summary.run.fatal = message;
			if (events && !open_fatal.handed_on) {
				events->fatal(open_fatal.level, message);
			}
			// Its kind is the first line's; the further lines are its message's.
			auto match = match_line(open_fatal.level, message);
			if (!match || match->kind != open_fatal.kind) {
				match = LineMatch{open_fatal.kind, {message}, 1};
			}
			problem(*match, open_fatal.level, message, open_fatal.clip);
		}

		// Entry point for a line. A line without the log's form continues an open critical
		// message, or is unknown if there is none. The number is raised first, so the line numbers
		// noted by the methods below start at 1.
		void line(std::string_view a_text, std::uint64_t a_length)
		{
			auto& run = summary.run;
			++run.lines;
			last_unknown = false;
			const auto parsed = split_log_line(a_text);
			if (!parsed) {
				if (open_fatal.open) {
					continue_fatal(a_text);
				} else {
					unknown(a_text, a_length, nullptr);
				}
				return;
			}
			// Done before anything of the new line is taken in: it shows that the critical message
			// is over.
			close_fatal();
			++run.log_lines;
			if (run.started.empty()) {
				run.started.assign(parsed->time);
			}
			std::memcpy(last_time.data(), parsed->time.data(), last_time.size());
			if (!match_line(parsed->level, parsed->message, found)) {
				unknown(a_text, a_length, &*parsed);
				return;
			}
			++run.known_lines;
			// Bytes from the thread's number to the end of the message, which thread_key may read.
			// It relies on both being views into the same line with the message last.
			const auto readable =
			    static_cast<std::size_t>(parsed->message.data() + parsed->message.size() - parsed->thread.data());
			auto& state = thread(parsed->thread, readable);
			dispatch(state, *parsed, found);
		}

		// Moves the thread's state on by the kind of the line. Kinds with a step of their own
		// return from the switch; the others are taken as installation lines or, from warning up,
		// as problems of the current clip.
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
				open_fatal.open = true;
				open_fatal.handed_on = false;
				open_fatal.kind = a_match.kind;
				open_fatal.level.assign(a_line.level);
				// Only begun here; continue_fatal adds to it and close_fatal records it.
				open_fatal.message.assign(a_line.message.substr(0, max_fatal_text));
				open_fatal.clip = current_clip(a_thread);
				return;
			case fixup_start:
				begin_fixup(a_thread, a_line, a_match);
				return;
			case fixup_done:
				end_fixup(a_thread);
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
				// Set even without an open activation; add_trigger checks for one itself.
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
				a_thread.report.pre_absent = true;
				return;
			case trigger:
				add_trigger(a_thread, a_match, false);
				return;
			case trigger_payload:
				add_trigger(a_thread, a_match, true);
				return;
			case report_after_failed:
				// Must come before cut_activation, after which current_clip no longer gives the
				// activation's clip.
				problem(a_match, a_line.level, a_line.message, current_clip(a_thread));
				cut_activation(a_thread);
				return;
			default:
				break;
			}
			if (info.group == LineGroup::installation) {
				installation_line(a_line, a_match);
				return;
			}
			if (a_line.level == "warning" || a_line.level == "error" || a_line.level == "critical") {
				problem(a_match, a_line.level, a_line.message, current_clip(a_thread));
				activation_problem(a_thread, a_match.kind, a_line.message);
				fixup_problem(a_thread, a_match.kind, a_line.message);
			}
			// A block that stops halfway writes no "== done ==".
			if (a_match.kind == fixup_services || a_match.kind == fixup_failed) {
				end_fixup(a_thread);
			}
		}

		// Closes the summary and moves it out. The sorting makes the maps' indexes meaningless and
		// the state is left moved from, so no line may follow and it runs once for a State.
		LogSummary finish()
		{
			close_fatal();
			if (summary.run.log_lines > 0) {
				summary.run.ended.assign(last_time.data(), last_time.size());
			}
			bool ends_in_activation = false;
			// A first pass over the threads, because the reason given for open activations depends
			// on whether any thread ends in one.
			for (auto& [number, thread] : threads) {
				if (thread.in_fixup) {
					unfinished("fix-up", thread.fixup_clip, thread, thread.fixup_line,
					           "the log ends before the block's \"== done ==\"");
				}
				if (thread.in_activation) {
					ends_in_activation = true;
				}
			}
			// A file changed moments ago counts as still being written only if it also ends in
			// mid-line or in an activation.
			summary.run.may_still_be_written = changed_lately && (summary.run.cut_last_line || ends_in_activation);
			for (auto& [number, thread] : threads) {
				if (thread.in_activation) {
					unfinished("activation", thread.activation_clip, thread, thread.report.line,
					           summary.run.may_still_be_written
					               ? "the log ends before its END: the game may still be writing it"
					               : "the log ends before its END: the game stopped during the activation");
				}
			}
			// The threads come out of the hash map in no fixed order; sorting by line gives the
			// log's.
			std::sort(summary.unfinished.begin(), summary.unfinished.end(),
			          [](const Unfinished& a, const Unfinished& b) { return a.line < b.line; });
			summary.run.threads = threads.size();
			for (auto& state : clips) {
				auto& clip = state.summary;
				// Stable sorts by this keep entries with equal counts in the order they first
				// appeared.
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

	void LogSummariser::line(std::string_view a_line, std::uint64_t a_length)
	{
		_state->line(a_line, a_length);
	}

	// A line the game could not finish is no line of an unknown kind.
	void LogSummariser::changed_lately() noexcept
	{
		_state->changed_lately = true;
	}

	// Concerns the line handed in last, so it is called after that line and before finish(). If
	// the line was counted as unknown, that is taken back.
	void LogSummariser::cut_last_line() noexcept
	{
		auto& summary = _state->summary;
		summary.run.cut_last_line = true;
		if (_state->last_unknown) {
			--summary.unknown_lines;
			// The line may have left no example, when the list was full or the budget refused; the
			// line number keeps an older example from being removed in its place.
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

	void LogSummariser::set_events(LogEvents* a_events) noexcept
	{
		_state->events = a_events;
	}

	// Hands on a critical message that is still open, without waiting for the line that would
	// close it. The message stays open: later lines are still added for the summary, and handed_on
	// keeps close_fatal from sending a second event.
	void LogSummariser::hand_on_open_events()
	{
		auto& fatal = _state->open_fatal;
		if (!_state->events || !fatal.open || fatal.handed_on) {
			return;
		}
		fatal.handed_on = true;
		// The closing newlines are cut from a view only, as the stored message may still grow.
		std::string_view message = fatal.message;
		while (message.ends_with('\n')) {
			message.remove_suffix(1);
		}
		_state->events->fatal(fatal.level, message);
	}

	// Reads the running counters without closing or copying the state, so it is much cheaper than
	// snapshot(). Activations are counted by their START, and a critical message still open is not
	// yet among the problem lines.
	SummarySoFar LogSummariser::so_far() const
	{
		const auto& state = *_state;
		SummarySoFar out;
		out.started = state.summary.run.started;
		out.lines = state.summary.run.lines;
		out.clips = state.clips.size();
		for (const auto& clip : state.clips) {
			out.activations += clip.summary.activated;
		}
		for (const auto& group : state.problems) {
			out.problem_lines += group ? group->count : 0;
		}
		out.plugin_version = state.summary.run.plugin_version;
		out.is_plugin_log = state.summary.run.known_lines > 0;
		return out;
	}

	// A summary as if the log ended here, while this object goes on reading. In the copy, recent
	// and the Found keys still point into the original's maps; that holds because finish() uses
	// neither, so no line may be fed to the copy.
	LogSummary LogSummariser::snapshot() const
	{
		auto copy = std::make_unique<State>(*_state);
		// Otherwise an open critical message would be handed on by the copy and again by the
		// original.
		copy->events = nullptr;
		return copy->finish();
	}

	// The whole text in one go: decoded, split into lines and summarised. The decoder's rest must
	// reach the splitter before the splitter is finished, or the last line could lose its end.
	LogSummary summarise_log(std::string_view a_text, std::size_t a_budget)
	{
		LogSummariser summariser{a_budget};
		LineSplitter splitter;
		const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) {
			summariser.line(a_line, a_length);
		};
		LogDecoder decoder;
		splitter.feed(decoder.feed(a_text), on_line);
		splitter.feed(decoder.finish(), on_line);
		if (splitter.finish(on_line)) {
			summariser.cut_last_line();
		}
		return summariser.finish();
	}
} // namespace tcmwd::check
