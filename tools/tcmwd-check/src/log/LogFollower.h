#pragma once

// Following the plugin's log while the game writes it: at each look the file is opened, read from
// where the last look stopped and closed again, and the lines that came are summed up run by run.
// A log whose first line changed, or that is shorter than what was read, is a new run: the game
// started again and its log sink began the file afresh.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/FileLook.h"
#include "log/LineSplitter.h"
#include "log/LogDecoder.h"
#include "log/LogSummary.h"

namespace tcmwd::check
{
	// What the follower says beside the run's events.
	class FollowListener : public LogEvents
	{
	public:
		// The log is not there (a_state says how), said once until it is.
		virtual void waiting(FileState a_state, bool a_seen_before) = 0;
		// What the log held when the follower began; its events are not handed on one by one.
		virtual void so_far(const SummarySoFar& a_so_far) = 0;
		// A line the game was writing when it started again, dropped.
		virtual void dropped(std::string_view a_start, std::uint64_t a_length) = 0;
		// The summary of a run: at each restart, before restarted(), and at the stop.
		virtual void summary(const LogSummary& a_summary) = 0;
		// Once the new run's first line is written, before anything of that run; a_time is that line's
		// time, empty when the follower stopped (or the run began again) before it was written.
		virtual void restarted(std::string_view a_time, std::string_view a_reason) = 0;
	};

	class LogFollower
	{
	public:
		LogFollower(std::filesystem::path a_file, FollowListener& a_listener,
		            std::size_t a_budget = LogSummariser::default_budget);
		~LogFollower();
		LogFollower(const LogFollower&) = delete;
		LogFollower& operator=(const LogFollower&) = delete;

		// One look at the file; true when it read as much as one look reads, so that more may wait.
		bool look();
		// The summary of the run under way, as it stands (for a page written while following).
		[[nodiscard]] std::optional<LogSummary> current() const;
		// Ends the run under way with its summary (told to the listener); the exit code that --log
		// gives for it.
		int stop();

		[[nodiscard]] const std::filesystem::path& file() const noexcept { return _file; }
		[[nodiscard]] std::uint64_t runs() const noexcept { return _runs; }

		// Bytes one look reads at most, and of the first line.
		static constexpr std::size_t look_bytes = std::size_t{1} << 20;
		static constexpr std::size_t head_bytes = std::size_t{4} << 10;

	private:
		void begin_run();
		void restart(std::string_view a_reason);
		void announce_restart();
		[[nodiscard]] bool same_run(const FileLook& a_look) const;
		void feed(const FileLook& a_look);

		std::filesystem::path _file;
		FollowListener& _listener;
		std::size_t _budget;
		std::unique_ptr<LogSummariser> _summariser;
		LogDecoder _decoder; // a log saved again as UTF-16 reads as well
		LineSplitter _splitter;
		std::uint64_t _position{0}; // bytes of the run's file read
		std::string _head;          // its first line (with its LF), or its start while it is shorter
		std::uint64_t _runs{0};
		bool _looked{false};
		bool _catching_up{false};                   // reading what the file held when the follower began
		bool _seen{false};                          // the file was there at some look
		std::optional<FileState> _absent;           // said that the file is not there
		std::optional<std::string> _restart_reason; // a restart not said yet: its first line is not written
	};
} // namespace tcmwd::check
