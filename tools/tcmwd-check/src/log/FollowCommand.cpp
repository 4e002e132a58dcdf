/*
 * Follows one or several logs in a single thread until a stop is asked for or the output closes.
 * The two public functions turn their input into targets and share follow(), which gives each
 * target a report and, if it has a file to look at, a follower that feeds that report. Each round
 * of the loop looks at every log, rewrites the page if it is due, and sleeps when no log had more.
 * At the end the page is written a last time, then the followers are stopped and the highest exit
 * code is returned.
 */
#include "log/FollowCommand.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "base/AtomicFile.h"
#include "base/Files.h"
#include "base/StopRequest.h"
#include "base/Utf8.h"
#include "cli/ExitCodes.h"
#include "log/LogExitCodes.h"
#include "log/LogPage.h"
#include "log/PageFile.h"

namespace tcmwd::check
{
	namespace
	{
		using Clock = std::chrono::steady_clock;

		// A target with a problem has no follower: it is reported as unavailable and shown so on
		// the page, but not looked at.
		struct Target
		{
			FollowedLog log;
			std::filesystem::path file;
			std::optional<std::string> problem; // no place to follow
		};

		// The follower is given a reference to the report, so the report sits on the heap, where
		// it stays put when this struct is moved into the vector. It is also declared first, so
		// that it is destroyed after the follower. The target is borrowed and must outlive the
		// loop.
		struct Followed
		{
			std::unique_ptr<FollowReport> report;
			std::unique_ptr<LogFollower> follower;
			const Target* target{nullptr};
		};

		class PageWriter
		{
		public:
			PageWriter(std::filesystem::path a_file, std::ostream& a_err) : _file(std::move(a_file)), _err(a_err) {}

			void write(std::span<const Followed> a_logs, bool a_stopped)
			{
				std::vector<std::optional<LogSummary>> summaries;
				summaries.reserve(a_logs.size());
				std::vector<PagePart> parts;
				for (const auto& log : a_logs) {
					// All summaries are gathered before the parts below take pointers into the
					// vector, which must not grow or go away until the page is written.
					summaries.push_back(log.follower ? log.follower->current() : std::nullopt);
				}
				for (std::size_t i = 0; i < a_logs.size(); ++i) {
					const auto& target = *a_logs[i].target;
					std::optional<std::string> problem = target.problem;
					if (!summaries[i] && !problem) {
						problem = fmt::format("{} is not there yet", target.log.file);
					}
					// The heading is the game's folder if there is one, else the log's own path. A
					// null summary goes with a problem that tells why.
					parts.push_back({target.log.game.value_or(target.log.file), target.log.file,
					                 summaries[i] ? &*summaries[i] : nullptr, problem});
				}
				const auto now = std::chrono::system_clock::now();
				PageFollowing following;
				following.written_ms =
				    std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
				following.written =
				    fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(std::chrono::system_clock::to_time_t(now)));
				following.stopped = a_stopped;
				// Written beside and renamed into place: a browser reloading it never reads half a page.
				const auto problem = write_file_in_pieces(
				    _file, [&](PieceSink& a_sink) { write_log_page(parts, a_sink, {}, &following); });
				const bool written = !problem;
				// A failure is said once until a write succeeds: fail, fail, success, fail gives
				// two messages, not three.
				if (problem && !_said) {
					_err << fmt::format("tcmwd-check: the page {} cannot be written: {}\n", visible_field(utf8(_file)),
					                    *problem);
				}
				_said = !written;
				// This one stays set after a later success, since follow() makes the exit code
				// from it.
				_failed = _failed || !written;
				// Failed writes count too, so a page that cannot be written is tried again at the
				// usual pace and not in each round.
				_last = Clock::now();
			}

			// With 1200 ms gone since the last write, a page is due if an activation waits and not
			// otherwise; from 5000 ms on it is due either way. The steady clock keeps this right
			// when the system time is changed.
			[[nodiscard]] bool due(bool a_activation) const
			{
				const auto since = Clock::now() - _last;
				return since >= std::chrono::milliseconds(follow_page_ms) ||
				       (a_activation && since >= std::chrono::milliseconds(follow_page_least_ms));
			}

			[[nodiscard]] bool failed() const noexcept { return _failed; }

		private:
			std::filesystem::path _file;
			std::ostream& _err;
			Clock::time_point _last{};
			bool _said{false};
			bool _failed{false};
		};

		int follow(std::span<const Target> a_targets, const LogOptions& a_options, FollowOutput& a_out,
		           std::ostream& a_err)
		{
			// The page never goes over a log followed, nor over a file that is no page of this checker.
			if (a_options.page) {
				std::vector<std::filesystem::path> logs;
				for (const auto& target : a_targets) {
					if (!target.problem) {
						logs.push_back(target.file);
					}
				}
				// Checked before anything is followed or written, so a refused page leaves nothing
				// half done.
				if (const auto refusal = page_refusal(*a_options.page, logs)) {
					a_err << fmt::format("tcmwd-check: {}\n", *refusal);
					return exit_usage;
				}
			}
			catch_stop_requests();
			std::vector<Followed> logs;
			int code = exit_logs_read;
			for (const auto& target : a_targets) {
				Followed log;
				log.target = &target;
				log.report = std::make_unique<FollowReport>(a_out, a_options.json, target.log);
				if (target.problem) {
					code = exit_log_problem;
					log.report->unavailable(*target.problem);
				} else {
					log.report->following();
					// The run before is kept beside the one under way, for what changed: the two share the
					// budget of one summary.
					log.follower =
					    std::make_unique<LogFollower>(target.file, *log.report, LogSummariser::default_budget / 2);
				}
				logs.push_back(std::move(log));
			}
			// With no log to look at, the loop is skipped and no page is made, and the code set
			// above for the unavailable targets is returned.
			const bool any =
			    std::any_of(logs.begin(), logs.end(), [](const Followed& a_log) { return a_log.follower != nullptr; });
			std::optional<PageWriter> page;
			if (a_options.page && any) {
				page.emplace(*a_options.page, a_err);
			}
			// An activation not yet on the page: it is written again at most once a second.
			bool activation = false;
			while (any && !stop_requested() && !a_out.closed()) {
				bool more = false;
				for (auto& log : logs) {
					if (log.follower) {
						// look() must stand left of the ||: the other way round, a log with more
						// to read would keep the ones after it from being looked at in that round.
						// The same goes for take_activation(), which also clears its flag.
						more = log.follower->look() || more;
						activation = log.report->take_activation() || activation;
					}
				}
				if (page && page->due(activation)) {
					page->write(logs, false);
					activation = false;
				}
				// Sleeps only once every log is read up to its end, so a long backlog is worked
				// off without pauses.
				if (!more) {
					std::this_thread::sleep_for(std::chrono::milliseconds(follow_look_ms));
				}
			}
			if (page) {
				// Written whether due or not, so that the page shows the last state and that
				// following has ended.
				page->write(logs, true);
				code = page->failed() ? exit_log_problem : code;
			}
			for (auto& log : logs) {
				if (log.follower) {
					const auto last = log.follower->stop();
					log.report->stopped(log.follower->runs(), last);
					// Taking the maximum relies on a worse outcome having the higher code.
					code = std::max(code, last);
				}
			}
			return code;
		}
	} // namespace

	int follow_log_file(const std::filesystem::path& a_file, const LogOptions& a_options, FollowOutput& a_out,
	                    std::ostream& a_err)
	{
		const std::vector<Target> targets{{{utf8(a_file), std::nullopt, {}}, a_file, std::nullopt}};
		return follow(targets, a_options, a_out, a_err);
	}

	int follow_game_logs(std::span<const FoundGame> a_games, const LogOptions& a_options, FollowOutput& a_out,
	                     std::ostream& a_err)
	{
		std::vector<Target> targets;
		for (std::size_t i = 0; i < a_games.size(); ++i) {
			const auto& game = a_games[i];
			Target target;
			target.log.game = utf8(game.folder);
			// Several games share one output, so their lines are told apart by a label counted
			// from 1, as "[game 1] "; a single game needs none.
			target.log.label = a_games.size() > 1 ? fmt::format("[game {}] ", i + 1) : std::string{};
			auto places = game_log_places(game, a_options);
			target.problem = places.problem;
			if (!places.places.empty()) {
				// The first place that holds a file; else the likeliest, where the game will write it.
				target.file = places.places.front();
				for (const auto& place : places.places) {
					std::error_code error;
					// The error_code form does not throw: a place that cannot be examined counts
					// as holding no file, and the next one is tried.
					if (std::filesystem::is_regular_file(place, error)) {
						target.file = place;
						break;
					}
				}
				target.log.file = utf8(target.file);
			}
			// A game without a place is kept as well, so its problem is reported and counts in the
			// exit code.
			targets.push_back(std::move(target));
		}
		if (targets.empty()) {
			a_err << "tcmwd-check: no game's log to follow\n";
			return exit_log_problem;
		}
		return follow(targets, a_options, a_out, a_err);
	}
} // namespace tcmwd::check
