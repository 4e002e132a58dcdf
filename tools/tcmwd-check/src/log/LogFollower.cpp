/*
 * Each look reads one piece of the file and first decides whether it continues the run already
 * read; the piece then goes through decoder, splitter and summariser, which hands events to the
 * listener. When it does not continue that run, the run is closed with its summary and another
 * begins at byte 0 with fresh decoding state. Events are held back until the first backlog is read
 * to its end, and a restart is told only once its first line is known. stop() closes the last run.
 */
#include "log/LogFollower.h"

#include <algorithm>

#include "log/LogExitCodes.h"
#include "log/LogLine.h"

namespace tcmwd::check
{
	namespace
	{
		// The file's first line, with its LF, as far as it is written.
		[[nodiscard]] std::string_view first_line(std::string_view a_head) noexcept
		{
			const auto end = a_head.find('\n');
			return end == std::string_view::npos ? a_head : a_head.substr(0, end + 1);
		}
	} // namespace

	LogFollower::LogFollower(std::filesystem::path a_file, FollowListener& a_listener, std::size_t a_budget)
	    : _file(std::move(a_file)), _listener(a_listener), _budget(a_budget)
	{}

	LogFollower::~LogFollower() = default;

	void LogFollower::begin_run()
	{
		_summariser = std::make_unique<LogSummariser>(_budget);
		if (!_catching_up) {
			_summariser->set_events(&_listener);
		}
		_decoder = LogDecoder{};
		_splitter = LineSplitter{};
		_position = 0;
		_head.clear();
		++_runs;
	}

	// _head may be only the start of a first line still being written, so a prefix is compared:
	// "[12:0" still matches once the line has grown. An empty _head matches any file.
	bool LogFollower::same_run(const FileLook& a_look) const
	{
		return a_look.size >= _position && std::string_view{a_look.head}.starts_with(_head);
	}

	void LogFollower::restart(std::string_view a_reason)
	{
		// A run that restarts before its own first line was complete is still announced here, with
		// an empty time, so that its summary never comes before its restarted().
		announce_restart();
		_splitter.drop([&](std::string_view a_start, std::uint64_t a_length) { _listener.dropped(a_start, a_length); });
		_summariser->set_events(nullptr);
		_listener.summary(_summariser->finish());
		// Said with the new run's time once its first line is written, before anything of the run.
		_restart_reason = a_reason;
		// A restart during the backlog ends the catching up: the new run's events are handed on
		// one by one, with no so_far().
		_catching_up = false;
		begin_run();
	}

	void LogFollower::announce_restart()
	{
		if (!_restart_reason) {
			return;
		}
		std::string_view time;
		if (_head.ends_with('\n')) {
			if (const auto parsed = split_log_line(std::string_view{_head}.substr(0, _head.size() - 1))) {
				time = parsed->time;
			}
		}
		_listener.restarted(time, *_restart_reason);
		_restart_reason.reset();
	}

	void LogFollower::feed(const FileLook& a_look)
	{
		if (!_head.ends_with('\n')) {
			const auto line = first_line(a_look.head);
			// _head is held to the bytes counted as read: at position 10 with 20 new bytes, a
			// first line of 50 gives only its first 30.
			const auto read = _position + a_look.bytes.size();
			_head.assign(line.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(line.size(), read))));
		}
		// A first line that fills head_bytes without an LF is announced too, without a time. This
		// must precede the splitter, whose lines may raise events of the new run.
		if (_head.ends_with('\n') || _head.size() == head_bytes) {
			announce_restart();
		}
		_splitter.feed(_decoder.feed(a_look.bytes),
		               [&](std::string_view a_line, std::uint64_t a_length) { _summariser->line(a_line, a_length); });
		_position += a_look.bytes.size();
	}

	bool LogFollower::look()
	{
		const bool first = !_looked;
		_looked = true;
		auto look = look_at_file(_file, head_bytes, _position, look_bytes);
		if (look.state != FileState::regular) {
			if (_absent != look.state) {
				_absent = look.state;
				_listener.waiting(look.state, _seen);
			}
			return false;
		}
		_absent.reset();
		_seen = true;
		if (!_summariser) {
			// What the file holds when the follower begins is summed up in one line, not event by event.
			_catching_up = first;
			begin_run();
		} else if (look.size < _position || !same_run(look)) {
			// A new first line says most; a file emptied has none yet.
			const bool new_first_line =
			    first_line(look.head).ends_with('\n') && !std::string_view{look.head}.starts_with(_head);
			restart(new_first_line ? "the log's first line is another" : "the log is shorter than what was read");
			// The bytes in hand were read from the old run's position, so the file is looked at
			// again from 0. If it has gone meanwhile, the new run stays empty and the next look
			// starts at 0.
			look = look_at_file(_file, head_bytes, 0, look_bytes);
			if (look.state != FileState::regular) {
				return false;
			}
		}
		feed(look);
		// A rest of exactly look_bytes also counts as more; the next look then gets no bytes and
		// ends the catching up.
		const bool more = look.bytes.size() == look_bytes;
		if (!more) {
			if (_catching_up) {
				_catching_up = false;
				_listener.so_far(_summariser->so_far());
				_summariser->set_events(&_listener);
			}
			_summariser->hand_on_open_events();
		}
		return more;
	}

	std::optional<LogSummary> LogFollower::current() const
	{
		if (!_summariser) {
			return std::nullopt;
		}
		return _summariser->snapshot();
	}

	int LogFollower::stop()
	{
		// Also the case on a second stop(): the summary is told once.
		if (!_summariser) {
			return exit_log_problem;
		}
		announce_restart();
		// The unfinished last line still counts in the summary, but raises no event.
		_summariser->set_events(nullptr);
		const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) {
			_summariser->line(a_line, a_length);
		};
		_splitter.feed(_decoder.finish(), on_line);
		if (_splitter.finish(on_line)) {
			_summariser->cut_last_line();
		}
		const auto summary = _summariser->finish();
		_summariser.reset();
		_listener.summary(summary);
		return summary.is_plugin_log() ? exit_logs_read : exit_log_problem;
	}
} // namespace tcmwd::check
