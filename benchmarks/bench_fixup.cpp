// The trigger fix-up of one synchronized clip full of prefixed triggers over the simulated
// engine, logging to a file as the plugin does, beside writing the same lines alone.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "FileLog.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "RealFiles.h"
#include "SKSE/Logger.h"
#include "SideBySide.h"
#include "SimClipRecords.h"
#include "SimEngine.h"

namespace
{
	using tcmwd::sim::ClipRecords;
	using tcmwd::sim::ClipRecordsLayout;
	using tcmwd::sim::SimEngine;

	constexpr std::int32_t trigger_count = 64;
	constexpr std::uint32_t first_external_id = 1000;
	// The file is emptied now and then, so that a long run does not fill the disk.
	constexpr std::int64_t truncation_calls = 4096;

	// Internal ids: the prefixed names first, then the same names without the prefix.
	std::string prefixed_name(std::int32_t a_index)
	{
		return fmt::format("NPCEvent{:02}", a_index);
	}
	std::string plain_name(std::int32_t a_index)
	{
		return fmt::format("Event{:02}", a_index);
	}

	ClipRecordsLayout fixup_layout()
	{
		ClipRecordsLayout layout;
		for (std::int32_t i = 0; i < trigger_count; ++i) {
			layout.eventNames.push_back(prefixed_name(i));
		}
		for (std::int32_t i = 0; i < trigger_count; ++i) {
			layout.eventNames.push_back(plain_name(i));
			const auto external = first_external_id + static_cast<std::uint32_t>(i);
			layout.externalIds.emplace_back(plain_name(i), external);
			layout.internalIds.emplace_back(external, trigger_count + i);
		}
		layout.clipName = "Sync_Clip";
		std::vector<tcmwd::sim::ClipTriggerLayout> triggers;
		for (std::int32_t i = 0; i < trigger_count; ++i) {
			triggers.push_back({0.01f * static_cast<float>(i), i});
		}
		layout.triggers = std::move(triggers);
		return layout;
	}

	const std::string opening = "    == fixing up sync clip triggers in Sync_Clip, prefix \"NPC\" ==";
	const std::string done = "    == done ==";

	std::vector<std::string> expected_lines()
	{
		std::vector<std::string> lines{opening};
		for (std::int32_t i = 0; i < trigger_count; ++i) {
			lines.push_back(fmt::format("    {} -> {}", prefixed_name(i), plain_name(i)));
		}
		lines.push_back(done);
		return lines;
	}

	std::filesystem::path log_path(std::string_view a_name)
	{
		return std::filesystem::temp_directory_path() / fmt::format("tcmwd-bench-{}-{}.log", a_name, ::getpid());
	}

	// Both sides write the same lines to the same file, one fix-up's lines per call: the file holds
	// nothing else.
	void check_log(benchmark::State& a_state, const tcmwd::bench::FileLog& a_log)
	{
		const auto messages = a_log.messages();
		const auto expected = expected_lines();
		bool same = !messages.empty() && messages.size() % expected.size() == 0;
		for (std::size_t i = 0; same && i < messages.size(); ++i) {
			same = messages[i] == expected[i % expected.size()];
		}
		if (!same) {
			tcmwd::bench::report_wrong(a_state, "the log file holds other lines than the fix-up's");
		}
	}

	void BM_FixUp(benchmark::State& a_state)
	{
		SimEngine engine;
		ClipRecords records{engine, fixup_layout()};
		std::vector<std::string> prefixed;
		std::vector<std::string> plain;
		for (std::int32_t i = 0; i < trigger_count; ++i) {
			prefixed.push_back(prefixed_name(i));
			plain.push_back(plain_name(i));
		}
		const std::string_view clip = "Sync_Clip";
		const std::string_view prefix = "NPC";
		bool fixed = true;

		tcmwd::bench::FileLog log{log_path("fixup")};
		std::int64_t calls = 0;
		const auto make_room = [&] {
			// Emptied between calls only, so that the file always holds whole fix-ups.
			if (++calls % truncation_calls == 0) {
				log.truncate();
			}
		};
		tcmwd::bench::run_side_by_side(
		    a_state, {{"project",
		               [&] {
			               make_room();
			               records.resetTriggerIds();
			               Hooks::SynchronizedClipHooks::FixSynchronizedClipTriggers(&records.generator,
			                                                                         records.context, &records.clip);
			               const auto ids = records.triggerIds();
			               for (std::int32_t i = 0; i < trigger_count; ++i) {
				               fixed &= ids[static_cast<std::size_t>(i)] == trigger_count + i;
			               }
		               }},
		              {"log_lines_alone", [&] {
			               make_room();
			               records.resetTriggerIds();
			               SKSE::log::info("    == fixing up sync clip triggers in {}, prefix \"{}\" ==", clip, prefix);
			               for (std::size_t i = 0; i < prefixed.size(); ++i) {
				               SKSE::log::info("    {} -> {}", std::string_view{prefixed[i]},
				                               std::string_view{plain[i]});
			               }
			               SKSE::log::info("    == done ==");
			               const auto ids = records.triggerIds();
			               benchmark::DoNotOptimize(ids.data());
		               }}});
		if (!fixed) {
			tcmwd::bench::report_wrong(a_state, "a trigger is not on the unprefixed event's id");
			return;
		}
		check_log(a_state, log);
	}
} // namespace

BENCHMARK(BM_FixUp)->UseManualTime()->Unit(benchmark::kMicrosecond);
