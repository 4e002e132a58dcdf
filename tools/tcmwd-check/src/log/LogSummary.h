#pragma once

// What a run of the game did, read from the plugin's log: the run, each clip (by name and prefix)
// with its preparations, activations, rewrites, failures and binding triggers, the problems of the
// whole run, and what the reader could not place. LogSummariser builds it line by line, following
// each thread by its number; it keeps what the summary shows, not the lines, so its memory stays
// bounded whatever the log's size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/LineKinds.h"

namespace tcmwd::check
{
	struct Trigger
	{
		std::string time;
		std::string event;
		std::optional<std::string> payload;

		friend bool operator==(const Trigger&, const Trigger&) = default;
	};

	// An error or warning line its thread wrote during one activation report (the fix-up's among them).
	struct ActivationProblem
	{
		LineKind kind{LineKind::fatal};
		std::string message; // without the blanks in front
	};

	// One activation report, as the log shows it.
	struct Activation
	{
		std::string thread;
		std::uint64_t line{0}; // of its START
		std::string time;      // of its START
		// Empty where the report says there are none; absent is noted apart.
		std::vector<Trigger> pre;
		std::vector<Trigger> original;
		std::vector<Trigger> binding;
		std::vector<Trigger> final;
		bool pre_absent{false};
		std::optional<std::string> end_name;     // when the END names the clip otherwise
		std::uint64_t triggers_dropped{0};       // beyond what one list keeps
		std::vector<ActivationProblem> problems; // in the order written, as many as one list keeps
	};

	struct RewriteCount
	{
		std::string from;
		std::string to;
		std::uint64_t count{0};
	};

	// One cause: a kind of line and its message.
	struct FailureCount
	{
		LineKind kind{LineKind::fatal};
		std::string level;
		std::string message; // without the blanks in front
		std::uint64_t count{0};
	};

	struct BindingCount
	{
		Trigger trigger;
		std::uint64_t count{0}; // activations that showed it
	};

	// Activations that ended with the same final triggers.
	struct ActivationGroup
	{
		Activation first;
		std::uint64_t count{0};
	};

	// Activation reports the error "the report after activation failed" cut short: begun, never
	// ended, and the game went on.
	struct CutReports
	{
		std::uint64_t count{0};
		std::uint64_t first_line{0}; // of the first one's START
		std::string first_thread;
	};

	struct ClipSummary
	{
		std::string name;
		std::string prefix;
		std::uint64_t prepared{0};  // fix-up blocks, standalone and within activations
		std::uint64_t activated{0}; // activation reports begun
		CutReports cut;
		std::vector<RewriteCount> rewrites;
		std::vector<FailureCount> failures;
		std::vector<BindingCount> binding_triggers;
		// The usual activation first (the final triggers most activations show), then each that
		// differs, most frequent first. Empty when the clip was never activated to its END.
		std::vector<ActivationGroup> activations;
	};

	struct Unfinished
	{
		std::string what; // "activation" or "fix-up"
		std::string clip;
		std::string prefix;
		std::string thread;
		std::uint64_t line{0};
		std::string reason;
	};

	// What the lines of a group held at one variable part of their pattern that the kind's meaning
	// or remedy names (the events of "no match for <rest>").
	struct NamedPart
	{
		std::string placeholder;        // "<rest>"
		std::vector<std::string> names; // the first few different ones
		std::uint64_t count{0};         // how many different ones
	};

	struct ProblemGroup
	{
		LineKind kind{LineKind::fatal};
		std::string level;
		std::uint64_t count{0};
		std::vector<std::string> examples; // a few different messages
		std::vector<std::string> clips;    // a few of the clips it concerned
		std::vector<NamedPart> named;
	};

	// The kind's meaning and remedy for the whole group: each placeholder filled with the names its
	// lines held there, up to five and then "and N more".
	[[nodiscard]] std::string problem_meaning(const ProblemGroup& a_group, const TextForm& a_form = plain_form);
	[[nodiscard]] std::string problem_remedy(const ProblemGroup& a_group, const TextForm& a_form = plain_form);

	// A warning or error line that belongs to no clip.
	struct StrayLine
	{
		std::optional<LineKind> kind;
		std::string level;
		std::string message;
		std::uint64_t count{0};
	};

	struct UnknownLine
	{
		std::uint64_t line{0};
		std::string text;        // its first characters, control characters and NUL shown (visible_start)
		std::uint64_t length{0}; // its bytes, all of them however long the line
		bool whole{true};        // text shows all of it
	};

	struct RunSummary
	{
		std::optional<std::string> plugin_version;
		std::string started; // the first line's time
		std::string ended;   // the last line's time
		std::uint64_t lines{0};
		std::uint64_t log_lines{0};   // in the log's form
		std::uint64_t known_lines{0}; // of a kind the plugin writes
		std::uint64_t threads{0};
		bool hooking{false};
		bool success{false};
		std::vector<std::string> patch_problems; // the installation's error lines: patches not written
		std::vector<std::string> patch_notes;    // its lines about other plugins on the same places
		// The critical line the run ended with; the lines without the log's header after it are
		// its message's further lines.
		std::optional<std::string> fatal;
		bool cut_last_line{false}; // the file ends in the middle of a line
		// The file changed moments before it was read (LogFile.h) and ends in the middle of a line or
		// of an activation: the game may still be writing it, rather than have stopped.
		bool may_still_be_written{false};

		// "...success" came, and no line says that a patch was not written.
		[[nodiscard]] bool installation_complete() const noexcept;
	};

	struct LogSummary
	{
		RunSummary run;
		std::vector<ClipSummary> clips;     // in the order they first appear
		std::vector<ProblemGroup> problems; // most frequent first
		std::vector<StrayLine> stray;
		std::vector<Unfinished> unfinished;
		std::uint64_t unknown_lines{0};
		std::vector<UnknownLine> unknown_examples;
		std::uint64_t not_itemized{0}; // items left out once the summary reached its size limit

		// Whether any line is one the plugin writes.
		[[nodiscard]] bool is_plugin_log() const noexcept;
	};

	// A fix-up block outside an activation report, as its thread wrote it.
	struct Fixup
	{
		std::string thread;
		std::uint64_t line{0}; // of its first line
		std::string time;      // of its first line
		std::uint64_t rewrites{0};
		std::vector<ActivationProblem> problems; // its error and warning lines, as many as one list keeps
	};

	// The events of a run, each handed on once, by the line that completes it, for a reader that
	// reports them while the log is written. What they hand on lives only for the call.
	class LogEvents
	{
	public:
		virtual ~LogEvents() = default;
		// "...success", or the verdict that patches were not written (a_run holds each one's line).
		virtual void installation(const RunSummary& a_run) = 0;
		// An activation report at its END; a_clip counts it already.
		virtual void activation(const ClipSummary& a_clip, const Activation& a_activation) = 0;
		// A fix-up block with failures, at its end.
		virtual void fixup(const ClipSummary& a_clip, const Fixup& a_fixup) = 0;
		// A critical line, with the lines of its message read so far.
		virtual void fatal(std::string_view a_level, std::string_view a_message) = 0;
		virtual void unknown(const UnknownLine& a_line) = 0;
	};

	// What a summary under way holds so far.
	struct SummarySoFar
	{
		std::string started;
		std::uint64_t lines{0};
		std::uint64_t clips{0};
		std::uint64_t activations{0};
		std::uint64_t problem_lines{0}; // error, warning and critical lines of known kinds
		std::optional<std::string> plugin_version;
		bool is_plugin_log{false};
	};

	class LogSummariser
	{
	public:
		// a_budget: about how many bytes the summary may keep.
		explicit LogSummariser(std::size_t a_budget = default_budget);
		~LogSummariser();
		LogSummariser(const LogSummariser&) = delete;
		LogSummariser& operator=(const LogSummariser&) = delete;

		// One line, without its line end; a_length is its length when a_line is only its start.
		void line(std::string_view a_line, std::uint64_t a_length);
		void line(std::string_view a_line) { line(a_line, a_line.size()); }
		// The file ended in the middle of a line (given to line() before).
		void cut_last_line() noexcept;
		// The file changed moments before it was read: an end in the middle of a line or of an
		// activation may be where the game is writing.
		void changed_lately() noexcept;
		[[nodiscard]] LogSummary finish();

		// Events go to a_events from the next line on (nullptr: none); it must outlive the summariser
		// or be replaced first.
		void set_events(LogEvents* a_events) noexcept;
		// Hands on a fatal report still open (its message may go on in lines not written yet): a
		// reader that has come to the end of what was written calls it.
		void hand_on_open_events();
		[[nodiscard]] SummarySoFar so_far() const;
		// The summary as finish() would give it now, the summariser going on (it costs a copy).
		[[nodiscard]] LogSummary snapshot() const;

		static constexpr std::size_t default_budget = std::size_t{40} << 20;

	private:
		struct State;
		std::unique_ptr<State> _state;
	};

	// The summary of a whole file's bytes, in any encoding LogDecoder reads (tests and the fuzz target).
	[[nodiscard]] LogSummary summarise_log(std::string_view a_text,
	                                       std::size_t a_budget = LogSummariser::default_budget);
} // namespace tcmwd::check
