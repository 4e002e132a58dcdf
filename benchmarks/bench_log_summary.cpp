// tcmwd-check's summary of a long log, beside a baseline that only splits each line into its four
// fields and counts the messages per thread, on the generated logs of both mixes
// (log/GeneratedLog.h). Their size is TCMWD_BENCH_LOG_MIB MiB (default 256). The summary's heap peak
// is a counter of its own. The same log saved again as UTF-16 is read beside the UTF-8 one.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "AllocationCounter.h"
#include "FourFields.h"
#include "GeneratedLog.h"
#include "RealFiles.h"
#include "SideBySide.h"
#include "log/LogFile.h"
#include "log/LogSummary.h"

namespace
{
	using tcmwd::bench::GeneratedLog;
	using tcmwd::bench::LogMix;

	// Unset, zero or text that does not begin with a number gives 0 and so the default. The shift
	// turns MiB into bytes: 256 becomes 268,435,456.
	std::size_t log_bytes()
	{
		const char* mib = std::getenv("TCMWD_BENCH_LOG_MIB");
		const auto value = mib ? std::strtoull(mib, nullptr, 10) : 0;
		return (value > 0 ? value : 256) << 20;
	}

	// Written once per program run and mix; removed at its end.
	const GeneratedLog* generated(LogMix a_mix)
	{
		// An empty optional stands for a log that could not be written. It stays in the map, so
		// later callers get null without another attempt.
		static std::map<LogMix, std::optional<GeneratedLog>> logs;
		auto [at, added] = logs.try_emplace(a_mix);
		if (added) {
			// The mix and the process id keep the logs of both mixes, and of programs running at
			// the same time, apart.
			const auto path = std::filesystem::temp_directory_path() /
			                  fmt::format("tcmwd-bench-log-{}-{}.log", tcmwd::bench::log_mix_name(a_mix), ::getpid());
			at->second = tcmwd::bench::write_log(path, a_mix, log_bytes());
			// Registered with the first mix only; the handler walks the map at exit and so also
			// finds logs added later. The map was constructed before the registration, so it is
			// destroyed after the handler has run.
			if (logs.size() == 1) {
				std::atexit([] {
					for (const auto& [mix, log] : logs) {
						if (log) {
							std::error_code error;
							std::filesystem::remove(log->path, error);
						}
					}
				});
			}
		}
		// The pointer stays good when the other mix is added, since a std::map does not move its
		// elements.
		return at->second ? &*at->second : nullptr;
	}

	// The generated log (ASCII) as UTF-16 LE with its byte order mark, written once per program run
	// beside it and removed at its end; empty when it cannot be written.
	const std::filesystem::path* utf16_copy(const GeneratedLog& a_log)
	{
		// There is one copy per program, made from the log of the first call; later calls do not
		// look at a_log.
		static std::optional<std::filesystem::path> copy;
		static bool tried = false;
		if (tried) {
			return copy ? &*copy : nullptr;
		}
		// Set before the work, so that a failure is remembered too and not tried again.
		tried = true;
		auto path = a_log.path;
		path += ".utf16";
		std::ifstream in{a_log.path, std::ios::binary};
		std::ofstream out{path, std::ios::binary | std::ios::trunc};
		out.write("\xFF\xFE", 2);
		std::vector<char> piece(std::size_t{1} << 20);
		std::vector<char> units(piece.size() * 2);
		bool ascii = true;
		while (in && out && ascii) {
			in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
			// The last piece is usually short and ends the loop through the stream's state, but
			// its bytes are still counted here and written below.
			const auto got = static_cast<std::size_t>(in.gcount());
			for (std::size_t i = 0; i < got; ++i) {
				// Below 0x80 a byte becomes its UTF-16 unit by adding a zero high byte: 'A' (0x41)
				// is written as 41 00. Any other byte would need real decoding, so it ends the
				// copy and the file is removed.
				ascii = ascii && static_cast<unsigned char>(piece[i]) < 0x80;
				units[2 * i] = piece[i];
				units[2 * i + 1] = '\0';
			}
			out.write(units.data(), static_cast<std::streamsize>(2 * got));
		}
		// Closed before the test, so that a failure to write out the last buffered bytes still
		// shows in the stream's state.
		out.close();
		if (!ascii || in.bad() || !out) {
			std::error_code error;
			std::filesystem::remove(path, error);
			return nullptr;
		}
		copy = path;
		// Registered only once copy holds a path, which the handler dereferences without a test.
		std::atexit([] {
			std::error_code error;
			std::filesystem::remove(*copy, error);
		});
		return &*copy;
	}

	// What the summary of a generated log must say.
	bool counts_what_was_written(const tcmwd::check::LogSummary& a_summary, const GeneratedLog& a_log)
	{
		// Each thread activates a clip once per round: 10 rounds on 4 threads make 40. With 2
		// preparations per activation the sound clip must then show 80 prepared.
		const auto activations = a_log.rounds * a_log.threads;
		// The clip count is compared before the clips are indexed below, which needs a log of at
		// least two clips.
		if (a_summary.run.lines != a_log.lines || a_summary.clips.size() != a_log.clips ||
		    !a_summary.unfinished.empty() || a_summary.unknown_lines != 0 || !a_summary.run.success) {
			return false;
		}
		// The order of the clips matters: the first is the one with failures, the second the one
		// without.
		const auto& faulty = a_summary.clips[0];
		const auto& sound = a_summary.clips[1];
		// Equal activations are expected folded into a single entry that carries their count, not
		// listed one by one.
		return sound.activated == activations && sound.prepared == a_log.preparations * activations &&
		       sound.failures.empty() && sound.activations.size() == 1 && sound.activations[0].count == activations &&
		       sound.activations[0].first.final.size() == a_log.final_triggers &&
		       sound.binding_triggers.size() == a_log.binding_triggers && faulty.failures.size() == 1 &&
		       faulty.failures[0].count == a_log.faulty_failures * activations;
	}

	// The body of both mixes' benchmarks. The verdict on each call is kept in a string that is
	// never cleared, so a single wrong call fails the run and no counters are set.
	void summary_beside_four_fields(benchmark::State& a_state, LogMix a_mix)
	{
		const auto* generated_log = generated(a_mix);
		if (!generated_log) {
			tcmwd::bench::report_wrong(a_state, "the generated log cannot be written");
			return;
		}
		const auto& log = *generated_log;
		std::size_t peak = 0;
		std::string wrong;
		tcmwd::bench::run_side_by_side(
		    a_state, {{"project",
		               [&] {
			               tcmwd::bench::reset_allocation_peak();
			               const auto before = tcmwd::bench::allocated_now();
			               std::string error;
			               const auto summary = tcmwd::check::summarise_log_file(log.path, error);
			               // The growth over what was allocated before the call, at its highest in
			               // all calls.
			               peak = std::max(peak, tcmwd::bench::allocation_peak() - before);
			               if (!summary || !counts_what_was_written(*summary, log)) {
				               wrong = "the summary does not count what the log holds";
			               }
		               }},
		              {"four_fields", [&] {
			               const auto counts = tcmwd::bench::four_fields(log.path);
			               // The baseline must find one thread field more than the log's number of
			               // threads.
			               if (counts.lines != log.lines || counts.per_thread.size() != log.threads + 1) {
				               wrong = "the baseline does not count what the log holds";
			               }
		               }}});
		if (!wrong.empty()) {
			tcmwd::bench::report_wrong(a_state, wrong);
			return;
		}
		a_state.counters["peak_bytes"] = static_cast<double>(peak);
		a_state.counters["log_bytes"] = static_cast<double>(log.bytes);
	}

	// The UTF-16 copy's summary beside the UTF-8 log's: the same summary, in about the same memory.
	void BM_LogSummaryUtf16(benchmark::State& a_state)
	{
		// The same mix as BM_LogSummary's, so the two share one generated log.
		const auto* generated_log = generated(LogMix::fixups);
		const auto* copy = generated_log ? utf16_copy(*generated_log) : nullptr;
		if (!copy) {
			tcmwd::bench::report_wrong(a_state, "the generated log or its UTF-16 copy cannot be written");
			return;
		}
		const auto& log = *generated_log;
		std::size_t peak = 0;
		std::size_t utf8_peak = 0;
		std::string wrong;
		// Both encodings go through this and are held to the same counts, each with a peak of its
		// own.
		const auto summarise = [&](const std::filesystem::path& a_path, std::size_t& a_peak) {
			tcmwd::bench::reset_allocation_peak();
			const auto before = tcmwd::bench::allocated_now();
			std::string error;
			const auto summary = tcmwd::check::summarise_log_file(a_path, error);
			a_peak = std::max(a_peak, tcmwd::bench::allocation_peak() - before);
			if (!summary || !counts_what_was_written(*summary, log)) {
				wrong = "the summary does not count what the log holds";
			}
		};
		tcmwd::bench::run_side_by_side(
		    a_state, {{"project", [&] { summarise(*copy, peak); }}, {"utf8", [&] { summarise(log.path, utf8_peak); }}});
		if (!wrong.empty()) {
			tcmwd::bench::report_wrong(a_state, wrong);
			return;
		}
		std::error_code error;
		a_state.counters["peak_bytes"] = static_cast<double>(peak);
		a_state.counters["utf8_peak_bytes"] = static_cast<double>(utf8_peak);
		// Here this is the copy's size: two bytes for the mark and two per byte of the log, so 100
		// bytes become 202.
		a_state.counters["log_bytes"] = static_cast<double>(std::filesystem::file_size(*copy, error));
	}

	void BM_LogSummary(benchmark::State& a_state)
	{
		summary_beside_four_fields(a_state, LogMix::fixups);
	}

	void BM_LogSummaryReports(benchmark::State& a_state)
	{
		summary_beside_four_fields(a_state, LogMix::reports);
	}
} // namespace

// With manual time the figures reported are those handed to the state during the run, not the
// clock around the whole loop.
BENCHMARK(BM_LogSummary)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogSummaryReports)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogSummaryUtf16)->UseManualTime()->Unit(benchmark::kMillisecond);
