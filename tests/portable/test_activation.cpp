#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActivationFixture.h"
#include "Hooks/LogHooks.h"
#include "LogCapture.h"
#include "SimClipRecords.h"
#include "SimEngine.h"

using tcmwd::sim::ClipRecords;
using tcmwd::sim::ClipRecordsLayout;
using tcmwd::sim::SimEngine;
using tcmwd::test::LogCapture;
using tcmwd::test::LogEntry;
using Log = std::vector<LogEntry>;

namespace
{
	using namespace tcmwd::sim::activation;

	// The report's clip with an original trigger's payload and a binding trigger no event answers.
	const Options kReport{"orig", true};

	// What the engine's Activate saw, and what a test wants it to do.
	struct SavedActivate
	{
		int calls{0};
		RE::BSSynchronizedClipGenerator* generator{nullptr};
		const RE::hkbContext* context{nullptr};
		std::function<void(RE::BSSynchronizedClipGenerator*)> effect;
	};
	SavedActivate saved;

	void EngineActivate(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context)
	{
		++saved.calls;
		saved.generator = a_generator;
		saved.context = &a_context;
		if (saved.effect) {
			saved.effect(a_generator);
		}
	}

	// The lines after a heading, up to the next heading.
	Log Section(const Log& a_log, const std::string& a_heading)
	{
		Log lines;
		bool inside = false;
		for (const auto& entry : a_log) {
			if (entry.second.starts_with("===")) {
				if (inside) {
					break;
				}
				inside = entry.second == a_heading;
				continue;
			}
			if (inside) {
				lines.push_back(entry);
			}
		}
		return lines;
	}

	class Activation : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			saved = {};
			Hooks::LogHooks::savedActivate = reinterpret_cast<std::uintptr_t>(&EngineActivate);
		}
		void TearDown() override { Hooks::LogHooks::savedActivate = 0; }

		Log Activate(ClipRecords& a_records, RE::BSSynchronizedClipGenerator* a_generator)
		{
			LogCapture capture;
			Hooks::LogHooks::BSSynchronizedClipGenerator_Activate(a_generator, a_records.context);
			return capture.entries();
		}
		Log Activate(ClipRecords& a_records) { return Activate(a_records, &a_records.generator); }

		SimEngine sim;
	};
} // namespace

TEST_F(Activation, ReportsTheClipBeforeAndAfterTheEnginesActivate)
{
	ClipRecords records{sim, ReportLayout(kReport)};
	// The engine's Activate fixes the first trigger, gives the second a payload and renames the clip.
	saved.effect = [&](RE::BSSynchronizedClipGenerator*) {
		records.trigger(0).eventId = Attack;
		records.trigger(1).payload = sim.payload("late");
		records.clip.clipName = sim.text("Renamed_Clip");
	};
	const Log expected{
	    {"info", "==== START Sync_Clip, prefix \"NPC\" ===="},
	    {"info", "===triggers pre activation==="},
	    {"info", " 0.5: NPCAttack with payload hit"},
	    {"info", " 2: Jump"},
	    {"info", "===activating synchronized clip==="},
	    {"info", "===done activating==="},
	    {"info", "===original triggers==="},
	    {"info", " 0.25: Attack"},
	    {"info", "===triggers from binding==="},
	    {"info", " 0.5: Attack with payload bp"},
	    {"error", " invalid external id -1"},
	    {"info", " 1.5: Jump"},
	    {"info", " 2: <no internal id for external id 99>"},
	    {"info", "===final triggers==="},
	    {"info", " 0.5: Attack with payload hit"},
	    {"info", " 2: Jump with payload late"},
	    {"info", "==== END Renamed_Clip, prefix \"NPC\" ===="},
	};
	EXPECT_EQ(Activate(records), expected);
	EXPECT_EQ(saved.calls, 1);
	EXPECT_EQ(saved.generator, &records.generator);
	EXPECT_EQ(saved.context, &records.context);
}

TEST_F(Activation, ThePrefixOfBothEndsIsTheOneReadAtTheStart)
{
	auto layout = ReportLayout(kReport);
	layout.prefix = "2_";
	ClipRecords records{sim, layout};
	saved.effect = [&](RE::BSSynchronizedClipGenerator* a_generator) { a_generator->prefix = sim.text("3_"); };
	const auto log = Activate(records);
	EXPECT_EQ(log.front(), (LogEntry{"info", "==== START Sync_Clip, prefix \"2_\" ===="}));
	EXPECT_EQ(log.back(), (LogEntry{"info", "==== END Sync_Clip, prefix \"2_\" ===="}));
}

TEST_F(Activation, EachSectionSaysWhenItHasNoTriggers)
{
	struct Case
	{
		const char* what;
		std::function<void(ClipRecords&)> change;
		const char* heading;
		Log lines;
	};
	const Case cases[] = {
	    {"an empty array before activation shows nothing",
	     [](ClipRecords& s) { s.triggers.triggers.size = 0; },
	     "===triggers pre activation===",
	     {}},
	    {"no array before activation",
	     [](ClipRecords& s) { s.clip.triggers = nullptr; },
	     "===triggers pre activation===",
	     {{"info", " no triggers pre activation"}}},
	    {"no original array",
	     [](ClipRecords& s) { s.clip.originalTriggers = nullptr; },
	     "===original triggers===",
	     {{"info", " no original triggers"}}},
	    {"an empty original array",
	     [](ClipRecords& s) { s.originalTriggers.triggers.size = 0; },
	     "===original triggers===",
	     {{"info", " no original triggers"}}},
	    {"no final array",
	     [](ClipRecords& s) { s.clip.triggers = nullptr; },
	     "===final triggers===",
	     {{"info", " no final triggers"}}},
	    {"an empty final array",
	     [](ClipRecords& s) { s.triggers.triggers.size = 0; },
	     "===final triggers===",
	     {{"info", " no final triggers"}}},
	    {"an empty binding",
	     [](ClipRecords& s) { s.binding.triggers.size = 0; },
	     "===triggers from binding===",
	     {{"info", " no triggers from binding"}}},
	};
	for (const auto& c : cases) {
		ClipRecords records{sim, ReportLayout(kReport)};
		c.change(records);
		const auto log = Activate(records);
		EXPECT_EQ(Section(log, c.heading), c.lines) << c.what;
	}
	EXPECT_EQ(saved.calls, static_cast<int>(std::size(cases)));
}

TEST_F(Activation, AnIdWithoutANameIsShownAndNeverUsedAsAnIndex)
{
	auto layout = ReportLayout(kReport);
	layout.triggers = std::vector<tcmwd::sim::ClipTriggerLayout>{{0.5f, 3}, {1.0f, -7}};
	layout.internalIds.emplace_back(kUnmappedExternal, 50);
	ClipRecords records{sim, layout};
	const auto log = Activate(records);
	EXPECT_EQ(Section(log, "===triggers pre activation==="),
	          (Log{{"info", " 0.5: <no event name for id 3>"}, {"info", " 1: <no event name for id -7>"}}));
	EXPECT_EQ(Section(log, "===triggers from binding===").back(), (LogEntry{"info", " 2: <no event name for id 50>"}));
}

TEST_F(Activation, TheBindingComesFromTheSetUpRecordWhenTheCharacterHasNone)
{
	ClipRecords records{sim, ReportLayout(kReport)};
	RE::hkbAnimationBindingSet setupSet{};
	RE::hkbAnimationBindingWithTriggers setupBinding{};
	RE::hkbBindingTrigger setupTrigger{3.0f, 0, static_cast<std::int32_t>(kJumpExternal), 0, nullptr};
	setupBinding.triggers = {&setupTrigger, 1, static_cast<std::int32_t>(0x80000001u)};
	RE::hkbAnimationBindingWithTriggers* bindings[] = {&setupBinding};
	setupSet.bindings = {bindings, 1, static_cast<std::int32_t>(0x80000001u)};
	records.character().animationBindingSet = nullptr;
	records.setup.animationBindingSet = &setupSet;
	EXPECT_EQ(Section(Activate(records), "===triggers from binding==="), (Log{{"info", " 3: Jump"}}));
}

TEST_F(Activation, TheBindingIndexIsReadAfterActivationAndCheckedAgainstTheBindings)
{
	ClipRecords records{sim, ReportLayout(kReport)};
	saved.effect = [](RE::BSSynchronizedClipGenerator* a_generator) { a_generator->animationBindingIndex = 1; };
	EXPECT_EQ(Section(Activate(records), "===triggers from binding==="),
	          (Log{{"warning", " no binding: index 1 out of bounds (1)"}}));
}

TEST_F(Activation, MissingRecordsCostTheirLinesButNeverTheEnginesActivate)
{
	struct Case
	{
		const char* what;
		std::function<void(ClipRecords&)> change;
		const char* heading;
		Log lines;
	};
	const Case cases[] = {
	    {"no behaviour graph: no names, no id map",
	     [](ClipRecords& s) { s.context.behavior = nullptr; },
	     "===triggers from binding===",
	     {{"info", " 0.5: <no internal id for external id 10> with payload bp"},
	      {"error", " invalid external id -1"},
	      {"info", " 1.5: <no internal id for external id 11>"},
	      {"info", " 2: <no internal id for external id 99>"}}},
	    {"no graph data",
	     [](ClipRecords& s) { s.behavior.data = nullptr; },
	     "===original triggers===",
	     {{"info", " 0.25: <no event name for id 1>"}}},
	    {"no string data",
	     [](ClipRecords& s) { s.graphData.stringData = nullptr; },
	     "===triggers pre activation===",
	     {{"info", " 0.5: <no event name for id 0> with payload hit"}, {"info", " 2: <no event name for id 2>"}}},
	    {"no character",
	     [](ClipRecords& s) { s.context.character = nullptr; },
	     "===triggers from binding===",
	     {{"warning", " no binding: a_context.character is null"}}},
	    {"no binding set and no set-up record",
	     [](ClipRecords& s) {
		     s.character().animationBindingSet = nullptr;
		     s.character().setup = nullptr;
	     },
	     "===triggers from binding===",
	     {{"warning", " no binding: the character has no binding set and no set-up record"}}},
	    {"no binding set anywhere",
	     [](ClipRecords& s) {
		     s.character().animationBindingSet = nullptr;
		     s.setup.animationBindingSet = nullptr;
	     },
	     "===triggers from binding===",
	     {{"warning", " no binding: neither the character nor its set-up record has a binding set"}}},
	    {"a null binding",
	     [](ClipRecords& s) { s.bindingStorage[0] = nullptr; },
	     "===triggers from binding===",
	     {{"warning", " no binding: binding 0 is null"}}},
	    {"bindings without storage",
	     [](ClipRecords& s) { s.bindingSet.bindings.data = nullptr; },
	     "===triggers from binding===",
	     {{"warning", " no binding: index 0 out of bounds (0)"}}},
	    {"no event id map",
	     [](ClipRecords& s) { s.behavior.eventIdMap = nullptr; },
	     "===triggers from binding===",
	     {{"info", " 0.5: <no internal id for external id 10> with payload bp"},
	      {"error", " invalid external id -1"},
	      {"info", " 1.5: <no internal id for external id 11>"},
	      {"info", " 2: <no internal id for external id 99>"}}},
	    {"a payload without text",
	     [](ClipRecords& s) { reinterpret_cast<RE::hkbStringEventPayload*>(s.trigger(0).payload)->text.word = 0; },
	     "===triggers pre activation===",
	     {{"info", " 0.5: NPCAttack with payload "}, {"info", " 2: Jump"}}},
	};
	for (const auto& c : cases) {
		ClipRecords records{sim, ReportLayout(kReport)};
		c.change(records);
		saved.calls = 0;
		const auto log = Activate(records);
		EXPECT_EQ(Section(log, c.heading), c.lines) << c.what;
		EXPECT_EQ(saved.calls, 1) << c.what;
		EXPECT_EQ(log.back(), (LogEntry{"info", "==== END Sync_Clip, prefix \"NPC\" ===="})) << c.what;
	}
}

TEST_F(Activation, WithoutAClipGeneratorOrAGeneratorTheReportStillRuns)
{
	ClipRecords records{sim, ReportLayout(kReport)};
	records.generator.clipGenerator = nullptr;
	const Log noClip{
	    {"info", "==== START , prefix \"NPC\" ===="},
	    {"info", "===triggers pre activation==="},
	    {"info", " no triggers pre activation"},
	    {"info", "===activating synchronized clip==="},
	    {"info", "===done activating==="},
	    {"info", "===original triggers==="},
	    {"info", " no original triggers"},
	    {"info", "===triggers from binding==="},
	    {"info", " 0.5: Attack with payload bp"},
	    {"error", " invalid external id -1"},
	    {"info", " 1.5: Jump"},
	    {"info", " 2: <no internal id for external id 99>"},
	    {"info", "===final triggers==="},
	    {"info", " no final triggers"},
	    {"info", "==== END , prefix \"NPC\" ===="},
	};
	EXPECT_EQ(Activate(records), noClip);

	const auto log = Activate(records, nullptr);
	EXPECT_EQ(Section(log, "===triggers from binding==="),
	          (Log{{"warning", " no binding: the synchronized clip generator is null"}}));
	EXPECT_EQ(saved.calls, 2);
	EXPECT_EQ(saved.generator, nullptr);
}

TEST_F(Activation, WithoutASavedActivateTheReportSaysTheEnginesActivateIsSkipped)
{
	Hooks::LogHooks::savedActivate = 0;
	ClipRecords records{sim, ReportLayout(kReport)};
	const auto log = Activate(records);
	EXPECT_EQ(Section(log, "===activating synchronized clip==="),
	          (Log{{"error", "no saved Activate to call, the engine's Activate is skipped"}}));
	EXPECT_EQ(saved.calls, 0);
}

TEST(ActivationFaults, AFaultAfterActivationCostsTheRestOfTheReportOnly)
{
	SimEngine sim;
	sim.raiseIn(Hooks::Service::GetInternalEventId);
	ClipRecords records{sim, ReportLayout(kReport)};
	saved = {};
	Hooks::LogHooks::savedActivate = reinterpret_cast<std::uintptr_t>(&EngineActivate);
	LogCapture capture;
	Hooks::LogHooks::BSSynchronizedClipGenerator_Activate(&records.generator, records.context);
	Hooks::LogHooks::savedActivate = 0;
	const auto log = capture.entries();
	ASSERT_FALSE(log.empty());
	EXPECT_EQ(log.back(), (LogEntry{"error", "the report after activation failed"}));
	EXPECT_EQ(Section(log, "===triggers from binding==="), (Log{log.back()}));
	EXPECT_EQ(saved.calls, 1);
}

TEST(ActivationServices, AnUnboundConverterIsNamedOnceInTheBindingSection)
{
	SimEngine sim;
	sim.unbind(Hooks::Service::GetInternalEventId);
	ClipRecords records{sim, ReportLayout(kReport)};
	saved = {};
	Hooks::LogHooks::savedActivate = reinterpret_cast<std::uintptr_t>(&EngineActivate);
	LogCapture capture;
	Hooks::LogHooks::BSSynchronizedClipGenerator_Activate(&records.generator, records.context);
	Hooks::LogHooks::savedActivate = 0;
	EXPECT_EQ(Section(capture.entries(), "===triggers from binding==="),
	          (Log{{"error", " engine services not bound: GetInternalEventId"},
	               {"info", " 0.5: <no internal id for external id 10> with payload bp"},
	               {"error", " invalid external id -1"},
	               {"info", " 1.5: <no internal id for external id 11>"},
	               {"info", " 2: <no internal id for external id 99>"}}));
	EXPECT_EQ(saved.calls, 1);
}
