/*
 * Runs the fix-up, the annotation conversion and the activation report on eight threads at once,
 * sharing one simulated engine and one log. Each thread works on a clip of its own, so the engine,
 * the log and the saved calls are what they share. The order of lines between threads is not
 * fixed; the test therefore checks the number of lines and that each is one of the known whole
 * lines. Finally the engine's counters must show that everything made was given back.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Hooks/LogHooks.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "LogCapture.h"
#include "SimClipRecords.h"
#include "SimEngine.h"

using tcmwd::sim::ClipRecords;
using tcmwd::sim::ClipRecordsLayout;
using tcmwd::sim::SimEngine;

namespace
{
	constexpr int kThreads = 8;
	constexpr int kRounds = 200;

	// Saved targets that do nothing: with none saved, HookedCallA would add an error line to each
	// round and upset the count.
	void NoEngineWork(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&, RE::hkbClipGenerator*, std::uint64_t) {}
	void NoActivateWork(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&) {}

	ClipRecordsLayout ThreadLayout(int a_thread)
	{
		ClipRecordsLayout layout;
		layout.eventNames = {"NPCAttack", "Attack", "NPCJump", "Jump", "NPCUnknown"};
		layout.externalIds = {{"Attack", 10}, {"Jump", 11}};
		// Attack goes from external 10 to position 1 in the names, and Jump from 11 to position 3.
		layout.internalIds = {{10, 1}, {11, 3}};
		layout.clipName = "Clip_" + std::to_string(a_thread);
		// Two triggers get converted, one finds no match and one is invalid, so each round logs
		// both info and error lines.
		layout.triggers = std::vector<tcmwd::sim::ClipTriggerLayout>{{0.5f, 0, "p"}, {1.0f, 2}, {1.5f, 4}, {2.0f, -1}};
		// The part after the dot becomes the payload. "NPCUnknown" has no match, so three
		// annotations give only two binding triggers.
		layout.annotationTracks = {{{0.25f, "NPCAttack.left"}, {0.75f, "NPCJump"}, {1.0f, "NPCUnknown"}}};
		return layout;
	}
} // namespace

TEST(RepairThreads, EightThreadsRunTheHooksAtOnceAndEveryLineStaysWhole)
{
	SimEngine sim;
	Hooks::SynchronizedClipHooks::savedCallA = reinterpret_cast<std::uintptr_t>(&NoEngineWork);
	Hooks::LogHooks::savedActivate = reinterpret_cast<std::uintptr_t>(&NoActivateWork);
	// Held by pointer, so growing the vector does not move the records whose addresses the threads
	// and hooks use.
	std::vector<std::unique_ptr<ClipRecords>> clips;
	for (int i = 0; i < kThreads; ++i) {
		clips.push_back(std::make_unique<ClipRecords>(sim, ThreadLayout(i)));
	}

	std::vector<std::string> lines;
	{
		tcmwd::test::LogCapture capture;
		std::vector<std::thread> threads;
		for (int i = 0; i < kThreads; ++i) {
			// The reference is bound to the record itself while the thread is created, so the
			// changing loop index is not touched by the thread.
			threads.emplace_back([&records = *clips[i], &sim] {
				for (int round = 0; round < kRounds; ++round) {
					// The previous round left the converted ids behind. Without the reset no name
					// would carry the prefix any more, and later rounds would log fewer lines.
					records.resetTriggerIds();
					Hooks::SynchronizedClipHooks::HookedCallA(&records.generator, records.context, &records.clip, 0);
					// Has to come before the activation, whose report lists the binding's triggers
					// made here.
					Hooks::SynchronizedClipHooks::AnnotationsToTriggers(&records.binding, nullptr,
					                                                    &records.parseContext);
					Hooks::LogHooks::BSSynchronizedClipGenerator_Activate(&records.generator, records.context);
					// Each round makes new binding triggers, so the old ones are given back here;
					// the live counts at the end rely on it.
					sim.destroyBindingTriggers(records.binding.triggers);
				}
			});
		}
		for (auto& thread : threads) {
			thread.join();
		}
		// Read after all threads have been joined, and copied out before the capture ends with
		// this block.
		lines = capture.lines();
	}
	Hooks::SynchronizedClipHooks::savedCallA = 0;
	Hooks::LogHooks::savedActivate = 0;

	// Per round: the fix-up's opening line, one decision per trigger and its closing line; the report's
	// eight headings and ends, four triggers before and after, the empty original section and two
	// binding triggers.
	constexpr std::size_t kFixUpLines = 6;
	// 8 headings and ends, 4 + 4 triggers, 1 line for the empty section and 2 binding triggers
	// make 19.
	constexpr std::size_t kReportLines = 19;
	// 8 threads times 200 rounds times 25 lines makes 40,000; a lost line shows here even if all
	// others are whole.
	EXPECT_EQ(lines.size(), kThreads * kRounds * (kFixUpLines + kReportLines));

	std::set<std::string> whole{
	    "[info]     NPCAttack -> Attack",
	    "[info]     NPCJump -> Jump",
	    "[error]     no match for Unknown",
	    "[error]     invalid id!",
	    "[info]     == done ==",
	    "[info] ===triggers pre activation===",
	    "[info]  0.5: Attack with payload p",
	    "[info]  1: Jump",
	    "[info]  1.5: NPCUnknown",
	    "[info]  2: <no event name for id -1>",
	    "[info] ===activating synchronized clip===",
	    "[info] ===done activating===",
	    "[info] ===original triggers===",
	    "[info]  no original triggers",
	    "[info] ===triggers from binding===",
	    "[info]  0.25: Attack with payload left",
	    "[info]  0.75: Jump",
	    "[info] ===final triggers===",
	};
	for (int i = 0; i < kThreads; ++i) {
		const auto clip = "Clip_" + std::to_string(i);
		whole.insert("[info]     == fixing up sync clip triggers in " + clip + ", prefix \"NPC\" ==");
		whole.insert("[info] ==== START " + clip + ", prefix \"NPC\" ====");
		whole.insert("[info] ==== END " + clip + ", prefix \"NPC\" ====");
	}
	// Lines mixed from two threads match no known text and are gathered here with their count, so
	// a failure prints them.
	std::map<std::string, std::size_t> foreign;
	for (const auto& line : lines) {
		if (!whole.contains(line)) {
			++foreign[line];
		}
	}
	EXPECT_EQ(foreign, (std::map<std::string, std::size_t>{}));

	const auto stats = sim.stats();
	EXPECT_EQ(stats.livePooled(), 0);
	EXPECT_EQ(stats.pooledBadReleases, 0);
	EXPECT_EQ(stats.liveBuffers(), 0);
	EXPECT_EQ(stats.liveBlocks(), 0);
	EXPECT_EQ(stats.liveStringCopies(), 0);
	EXPECT_EQ(stats.bufferBadFrees, 0);
	EXPECT_EQ(stats.overReleases, 0);
	// The parser runs once for each of the three annotations, also for the one that gives no
	// trigger: 4,800 calls in all.
	EXPECT_EQ(stats.parserCalls, kThreads * kRounds * 3);
}
