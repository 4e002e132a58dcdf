#pragma once

// What the follower says, as words or as JSON Lines (one object per event, field "event" first),
// each written the moment it is known. With several games followed at once, each line says which.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "log/LogFollower.h"

namespace tcmwd::check
{
	// Where the lines go: a_text is one or more whole lines; false when the output is gone (a closed
	// pipe), after which nothing more is written.
	class FollowOutput
	{
	public:
		explicit FollowOutput(std::function<bool(std::string_view)> a_write) : _write(std::move(a_write)) {}
		void write(std::string_view a_text)
		{
			if (!_closed && !_write(a_text)) {
				_closed = true;
			}
		}
		[[nodiscard]] bool closed() const noexcept { return _closed; }

	private:
		std::function<bool(std::string_view)> _write;
		bool _closed{false};
	};

	struct FollowedLog
	{
		std::string file;                // the log's path, as text
		std::optional<std::string> game; // the game's folder, when the log was found for it
		std::string label;               // "[game 1] " when several are followed, else empty
	};

	class FollowReport final : public FollowListener
	{
	public:
		FollowReport(FollowOutput& a_out, bool a_json, FollowedLog a_log);

		// The first words: what is followed, and how to stop.
		void following();
		// A game whose log has no place the checker can name: not followed.
		void unavailable(std::string_view a_problem);
		// The last: what the follower saw in a_runs runs, and a_code, the exit code of the last run.
		void stopped(std::uint64_t a_runs, int a_code);
		// An activation was reported since the last call.
		[[nodiscard]] bool take_activation() noexcept;

		void installation(const RunSummary& a_run) override;
		void activation(const ClipSummary& a_clip, const Activation& a_activation) override;
		void fixup(const ClipSummary& a_clip, const Fixup& a_fixup) override;
		void fatal(std::string_view a_level, std::string_view a_message) override;
		void unknown(const UnknownLine& a_line) override;
		void waiting(FileState a_state, bool a_seen_before) override;
		void so_far(const SummarySoFar& a_so_far) override;
		void dropped(std::string_view a_start, std::uint64_t a_length) override;
		void summary(const LogSummary& a_summary) override;
		void restarted(std::string_view a_time, std::string_view a_reason) override;

	private:
		void say(std::string_view a_text); // lines of words, each with the label
		void emit(nlohmann::ordered_json a_object);

		FollowOutput& _out;
		bool _json;
		FollowedLog _log;
		std::uint64_t _activations{0};
		std::uint64_t _failed_activations{0};
		std::uint64_t _fatal{0};
		std::uint64_t _unknown{0};
		bool _activation_reported{false};
		std::optional<std::pair<std::string, std::uint64_t>> _dropped; // for the restart's object
		// The run before the one under way: each activation of a clip it played is compared with it.
		std::optional<LogSummary> _previous;
		std::string _run_started; // the current run's first line's time, for the activations' seconds
	};
} // namespace tcmwd::check
