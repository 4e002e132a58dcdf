// tcmwd-check's summary of a long log, beside a baseline that only splits each line into its four
// fields and counts the messages per thread. The log is generated in the plugin's exact format:
// eight engine threads interleave the fix-up blocks and activation reports of 64 clips, line by
// line, with rewrites, failures and binding triggers, after the plugin's start-up lines. Its size
// is TCMWD_BENCH_LOG_MIB MiB (default 256). The summary's heap peak is a counter of its own.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "AllocationCounter.h"
#include "RealFiles.h"
#include "SideBySide.h"
#include "log/LogFile.h"
#include "log/LogSummary.h"

namespace
{
	constexpr unsigned thread_count = 8;
	constexpr unsigned clip_count = 64;
	constexpr std::size_t piece = std::size_t{1} << 20;

	std::size_t log_bytes()
	{
		const char* mib = std::getenv("TCMWD_BENCH_LOG_MIB");
		const auto value = mib ? std::strtoull(mib, nullptr, 10) : 0;
		return (value > 0 ? value : 256) << 20;
	}

	// One clip's lines on one thread: two fix-ups and an activation with one nested, as the game
	// writes them; every fourth clip has an event its project lacks.
	std::vector<std::string> clip_messages(unsigned a_clip)
	{
		const auto clip = fmt::format("Sync_Clip_{:02}", a_clip);
		const bool faulty = a_clip % 4 == 0;
		std::vector<std::string> fixup{
		    fmt::format("    == fixing up sync clip triggers in {}, prefix \"NPC\" ==", clip),
		    "    NPCAttack -> Attack", faulty ? "    no match for Jump" : "    NPCJump -> Jump", "    == done =="};
		std::vector<std::string> lines = fixup;
		lines.insert(lines.end(), fixup.begin(), fixup.end());
		lines.push_back(fmt::format("==== START {}, prefix \"NPC\" ====", clip));
		lines.insert(lines.end(), {"===triggers pre activation===", " 0.5: NPCAttack with payload hit", " 1: NPCJump",
		                           "===activating synchronized clip==="});
		lines.insert(lines.end(), fixup.begin(), fixup.end());
		lines.insert(lines.end(),
		             {"===done activating===", "===original triggers===", " 0.25: Attack",
		              "===triggers from binding===", " 0.5: Attack with payload heavy",
		              "===final triggers===", " 0.5: Attack with payload hit", faulty ? " 1: NPCJump" : " 1: Jump"});
		lines.push_back(fmt::format("==== END {}, prefix \"NPC\" ====", clip));
		return lines;
	}

	bool is_error(const std::string& a_message)
	{
		return a_message.starts_with("    no match");
	}

	struct Generated
	{
		std::filesystem::path path;
		std::size_t bytes{0};
		std::uint64_t rounds{0}; // every thread went through every clip this often
		std::uint64_t lines{0};
	};

	// Written once per program run; removed at its end.
	const Generated& generated()
	{
		static const Generated log = [] {
			Generated out;
			out.path = std::filesystem::temp_directory_path() / fmt::format("tcmwd-bench-log-{}.log", ::getpid());
			std::ofstream file{out.path, std::ios::binary | std::ios::trunc};
			std::string text = "[2026-12-31 07:25:20.274] [info] [264] TandemCueMenderWrightlyDoven v0-2-0-0\r\n"
			                   "[2026-12-31 07:25:20.274] [info] [264] Hooking...\r\n"
			                   "[2026-12-31 07:25:20.275] [info] [264] ...success\r\n";
			out.lines = 3;
			std::vector<std::vector<std::string>> clips;
			for (unsigned c = 0; c < clip_count; ++c) {
				clips.push_back(clip_messages(c));
			}
			const auto target = log_bytes();
			unsigned millis = 0;
			while (out.bytes + text.size() < target) {
				// Each thread works on a clip of its own; their lines alternate.
				for (unsigned c = 0; c < clip_count; ++c) {
					const auto& lines = clips[c];
					for (std::size_t l = 0; l < lines.size(); ++l) {
						for (unsigned t = 0; t < thread_count; ++t) {
							const auto& message = clips[(c + t) % clip_count][l];
							text += fmt::format("[2026-12-31 07:{:02}:{:02}.{:03}] [{}] [{}] {}\r\n",
							                    millis / 60000 % 60, millis / 1000 % 60, millis % 1000,
							                    is_error(message) ? "error" : "info", 1000 + t * 4, message);
							++out.lines;
						}
						++millis;
					}
				}
				++out.rounds;
				if (text.size() > piece) {
					file.write(text.data(), static_cast<std::streamsize>(text.size()));
					out.bytes += text.size();
					text.clear();
				}
			}
			file.write(text.data(), static_cast<std::streamsize>(text.size()));
			out.bytes += text.size();
			std::atexit([] { std::filesystem::remove(generated().path); });
			return out;
		}();
		return log;
	}

	// The baseline: the file in the same pieces, each line cut into time, level, thread and message,
	// and the messages counted per thread.
	std::uint64_t four_fields(const std::filesystem::path& a_path,
	                          std::unordered_map<std::string, std::uint64_t>& a_counts)
	{
		std::ifstream file{a_path, std::ios::binary};
		std::vector<char> buffer(piece);
		std::string carry;
		std::uint64_t lines = 0;
		std::string_view last_thread;
		std::uint64_t* last_count = nullptr;
		const auto line = [&](std::string_view a_line) {
			++lines;
			const auto time_end = a_line.find("] [");
			const auto level_end = time_end == std::string_view::npos ? time_end : a_line.find("] [", time_end + 3);
			const auto thread_end = level_end == std::string_view::npos ? level_end : a_line.find("] ", level_end + 3);
			if (thread_end == std::string_view::npos) {
				return;
			}
			const auto thread = a_line.substr(level_end + 3, thread_end - level_end - 3);
			const auto message = a_line.substr(thread_end + 2);
			benchmark::DoNotOptimize(message.data());
			if (last_count && thread == last_thread) {
				++*last_count;
				return;
			}
			auto& count = a_counts[std::string{thread}];
			++count;
			last_count = &count;
			last_thread = a_counts.find(std::string{thread})->first;
		};
		while (file) {
			file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
			const auto got = static_cast<std::size_t>(file.gcount());
			std::string_view rest{buffer.data(), got};
			while (!rest.empty()) {
				const auto* end = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size()));
				if (!end) {
					carry.append(rest);
					break;
				}
				auto text = rest.substr(0, static_cast<std::size_t>(end - rest.data()));
				if (!carry.empty()) {
					carry.append(text);
					text = carry;
				}
				line(text.ends_with('\r') ? text.substr(0, text.size() - 1) : text);
				carry.clear();
				rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
			}
		}
		return lines;
	}

	void BM_LogSummary(benchmark::State& a_state)
	{
		const auto& log = generated();
		std::size_t peak = 0;
		std::string wrong;
		tcmwd::bench::run_side_by_side(
		    a_state, {{"project",
		               [&] {
			               tcmwd::bench::reset_allocation_peak();
			               const auto before = tcmwd::bench::allocated_now();
			               std::string error;
			               const auto summary = tcmwd::check::summarise_log_file(log.path, error);
			               peak = std::max(peak, tcmwd::bench::allocation_peak() - before);
			               const auto expected_activations = log.rounds * thread_count;
			               if (!summary || summary->run.lines != log.lines || summary->clips.size() != clip_count ||
			                   summary->clips[1].activated != expected_activations ||
			                   summary->clips[1].prepared != 3 * expected_activations ||
			                   summary->clips[0].failures.size() != 1 ||
			                   summary->clips[0].failures[0].count != 3 * expected_activations ||
			                   !summary->unfinished.empty() || summary->unknown_lines != 0) {
				               wrong = "the summary does not count what the log holds";
			               }
		               }},
		              {"four_fields", [&] {
			               std::unordered_map<std::string, std::uint64_t> counts;
			               if (four_fields(log.path, counts) != log.lines || counts.size() != thread_count + 1) {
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
} // namespace

BENCHMARK(BM_LogSummary)->UseManualTime()->Unit(benchmark::kMillisecond);
