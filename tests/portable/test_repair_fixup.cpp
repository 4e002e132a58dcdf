/*
 * Runs the trigger fix-up over simulated clip records and compares both the log lines and the
 * trigger ids left behind. A trigger's internal id picks an event name; if that name starts with
 * the clip's prefix, the rest is looked up in the project data for an external id, which the
 * graph's map turns into the new internal id. The tests break this path at each step, and also
 * take away records, engine services or the saved engine calls. At the end the two hooks are
 * called as the engine would call them, to check that the engine's work comes before the fix-up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Hooks/EngineServices.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "LogCapture.h"
#include "RE/BSAnimationGraph.h"
#include "RE/BSAnimationProjectData.h"
#include "RE/hkbBehaviorGraph.h"
#include "SimClipRecords.h"
#include "SimEngine.h"

using tcmwd::sim::ClipRecords;
using tcmwd::sim::ClipRecordsLayout;
using tcmwd::sim::ClipTriggerLayout;
using tcmwd::sim::SimEngine;
using tcmwd::test::LogCapture;
using tcmwd::test::LogEntry;
using Log = std::vector<LogEntry>;

namespace
{
	namespace SynchronizedClipHooks = Hooks::SynchronizedClipHooks;

	// Internal ids are the positions in this table.
	enum Name : std::int32_t
	{
		// The order has to match eventNames in GraphLayout, since the enumerators are used as
		// trigger ids and index that list.
		NPCAttack,
		Attack,
		NPCJump,
		Jump,
		NPC,
		npcAttack,
		NPCUnknown,
		NPCLost,
		NPCFar,
		// Equals the number of names, 9, and is therefore the first id out of bounds; the expected
		// error lines contain this 9.
		kNames
	};

	// External ids differ from the internal ones on purpose of the checks: Attack is 10 outside
	// and 1 inside, so an id written back without conversion would be noticed.
	constexpr std::uint32_t kAttackExternal = 10;
	constexpr std::uint32_t kJumpExternal = 11;
	constexpr std::uint32_t kLostExternal = 12; // the graph's id map does not know it
	constexpr std::uint32_t kFarExternal = 13;  // the graph's id map sends it past its own name table
	constexpr std::int32_t kBeyondTheTable = 42;

	// Each prefixed name leads to a different end. Attack and Jump convert fully, Unknown has no
	// external id, Lost has an external id but no internal one, and Far has both, but its internal
	// id 42 lies past the nine names.
	ClipRecordsLayout GraphLayout(std::vector<ClipTriggerLayout> a_triggers)
	{
		ClipRecordsLayout layout;
		layout.eventNames = {"NPCAttack", "Attack",     "NPCJump", "Jump",  "NPC",
		                     "npcAttack", "NPCUnknown", "NPCLost", "NPCFar"};
		layout.externalIds = {
		    {"Attack", kAttackExternal}, {"Jump", kJumpExternal}, {"Lost", kLostExternal}, {"Far", kFarExternal}};
		layout.internalIds = {{kAttackExternal, Attack}, {kJumpExternal, Jump}, {kFarExternal, kBeyondTheTable}};
		layout.clipName = "Sync_Clip";
		// The prefix is left unset here, so tests using this layout run with the default "NPC".
		layout.triggers = std::move(a_triggers);
		return layout;
	}

	// Written once the records have been found complete and before the first trigger is handled; a
	// missing record gives its error line instead of this one.
	const LogEntry kOpening{"info", "    == fixing up sync clip triggers in Sync_Clip, prefix \"NPC\" =="};
	const LogEntry kDone{"info", "    == done =="};

	class FixUp : public ::testing::Test
	{
	protected:
		// The capture lives for this one call only, so lines from one case cannot turn up in the
		// next. The records come by reference because the fix-up changes their triggers, which the
		// caller checks afterwards.
		Log Run(ClipRecords& a_records)
		{
			LogCapture capture;
			SynchronizedClipHooks::FixSynchronizedClipTriggers(&a_records.generator, a_records.context,
			                                                   &a_records.clip);
			return capture.entries();
		}

		SimEngine sim;
	};
} // namespace

TEST_F(FixUp, HandlesEachTriggerOnItsOwnInArrayOrder)
{
	struct Case
	{
		const char* what;
		std::vector<ClipTriggerLayout> triggers;
		Log between; // the lines between the opening line and "done"
		// The ids expected after the run, in array order; a trigger that could not be converted
		// keeps the id it came with.
		std::vector<std::int32_t> ids;
	};
	// In the first case id 0 is "NPCAttack", the text after the prefix is "Attack", its external
	// id is 10 and the graph maps 10 to 1, which is stored. Valid ids run from 0 to 8; -1 has a
	// message of its own, while -2 and 9 are reported as out of bounds.
	const Case cases[] = {
	    {"a prefixed name becomes the name without it",
	     {{0.5f, NPCAttack}},
	     {{"info", "    NPCAttack -> Attack"}},
	     {Attack}},
	    {"names without the prefix, or no longer than it, stay without a line",
	     {{0.1f, Attack}, {0.2f, NPC}, {0.3f, npcAttack}},
	     {},
	     {Attack, NPC, npcAttack}},
	    {"-1 is invalid", {{0.5f, -1}}, {{"error", "    invalid id!"}}, {-1}},
	    {"an id equal to the number of names is out of bounds",
	     {{0.5f, kNames}},
	     {{"error", "    id (9) out of bounds (9)!"}},
	     {kNames}},
	    {"an id below -1 is out of bounds too", {{0.5f, -2}}, {{"error", "    id (-2) out of bounds (9)!"}}, {-2}},
	    {"a name the project data does not know",
	     {{0.5f, NPCUnknown}},
	     {{"error", "    no match for Unknown"}},
	     {NPCUnknown}},
	    {"an external id the graph cannot convert",
	     {{0.5f, NPCLost}},
	     {{"error", "    failed to convert NPCLost -> Lost, internal id for Lost not found!"}},
	     {NPCLost}},
	    {"an internal id beyond the name table",
	     {{0.5f, NPCFar}},
	     {{"error", "    failed to convert NPCFar -> Far, internal id (42) out of bounds (9)!"}},
	     {NPCFar}},
	    {"an exempt trigger is never looked at, not even for -1",
	     {{0.5f, -1, {}, true}, {0.6f, NPCAttack, {}, true}},
	     {},
	     {-1, NPCAttack}},
	    {"one line for each trigger that ends in a decision, in order",
	     {{0.1f, NPCJump}, {0.2f, -1}, {0.3f, Jump}, {0.4f, NPCUnknown}, {0.5f, NPCAttack}},
	     {{"info", "    NPCJump -> Jump"},
	      {"error", "    invalid id!"},
	      {"error", "    no match for Unknown"},
	      {"info", "    NPCAttack -> Attack"}},
	     {Jump, -1, Jump, NPCUnknown, Attack}},
	};
	for (const auto& c : cases) {
		// Records are built anew for each case, because a run writes into the trigger array.
		ClipRecords records{sim, GraphLayout(c.triggers)};
		Log expected{kOpening};
		expected.insert(expected.end(), c.between.begin(), c.between.end());
		expected.push_back(kDone);
		EXPECT_EQ(Run(records), expected) << c.what;
		EXPECT_EQ(records.triggerIds(), c.ids) << c.what;
	}
}

TEST_F(FixUp, ThePrefixComesFromTheSynchronizedClip)
{
	struct Case
	{
		// An absent prefix and an empty one are different inputs: the first falls back to "NPC",
		// the second is used as it is.
		std::optional<std::string> prefix;
		std::vector<std::string> names;
		// Position of "Attack" in this case's names, which is the id a successful conversion has
		// to store: 1, 1 and 0 in the three cases.
		std::int32_t attackInternal;
		Log expected;
		std::vector<std::int32_t> ids;
	};
	// With prefix "2_" the name "NPCAttack" is an ordinary name and stays at 2. With the empty
	// prefix "Attack" is looked up and logged although its id does not change, while the name ""
	// is no longer than the prefix and is passed over without a line.
	const Case cases[] = {
	    {std::string{"2_"},
	     {"2_Attack", "Attack", "NPCAttack"},
	     1,
	     {{"info", "    == fixing up sync clip triggers in Sync_Clip, prefix \"2_\" =="},
	      {"info", "    2_Attack -> Attack"},
	      kDone},
	     {1, 1, 2}},
	    // An empty prefix that is present stays empty: every name goes to the lookup whole.
	    {std::string{},
	     {"Attack", "Unknown", ""},
	     0,
	     {{"info", "    == fixing up sync clip triggers in Sync_Clip, prefix \"\" =="},
	      {"info", "    Attack -> Attack"},
	      {"error", "    no match for Unknown"},
	      kDone},
	     {0, 1, 2}},
	    {std::nullopt,
	     {"NPCAttack", "Attack", "Jump"},
	     1,
	     {kOpening, {"info", "    NPCAttack -> Attack"}, kDone},
	     {1, 1, 2}},
	};
	for (const auto& c : cases) {
		ClipRecordsLayout layout;
		layout.eventNames = c.names;
		layout.externalIds = {{"Attack", kAttackExternal}};
		layout.internalIds = {{kAttackExternal, c.attackInternal}};
		layout.clipName = "Sync_Clip";
		layout.prefix = c.prefix;
		// One trigger for each of the three names, so the ids before the run are 0, 1 and 2.
		layout.triggers = std::vector<ClipTriggerLayout>{{0.1f, 0}, {0.2f, 1}, {0.3f, 2}};
		ClipRecords records{sim, layout};
		EXPECT_EQ(Run(records), c.expected) << c.prefix.value_or("(no text)");
		EXPECT_EQ(records.triggerIds(), c.ids) << c.prefix.value_or("(no text)");
	}
}

TEST_F(FixUp, FindsNamesAcrossTheChainsOfACrowdedNameMap)
{
	auto layout = GraphLayout({{0.1f, NPCAttack}, {0.2f, NPCJump}});
	layout.nameMapCapacity = 4; // as many slots as names: every collision chains
	ClipRecords records{sim, layout};
	EXPECT_EQ(Run(records),
	          (Log{kOpening, {"info", "    NPCAttack -> Attack"}, {"info", "    NPCJump -> Jump"}, kDone}));
	EXPECT_EQ(records.triggerIds(), (std::vector<std::int32_t>{Attack, Jump}));
}

TEST_F(FixUp, GivesBackEveryPooledStringRightAfterItsLookup)
{
	// Three names carry the prefix, so three pooled strings are made; "Attack" needs none. Unknown
	// ends at the name lookup, so only Attack and Lost go on to the id map, which makes two
	// lookups there.
	ClipRecords records{sim, GraphLayout({{0.1f, NPCAttack}, {0.2f, NPCUnknown}, {0.3f, NPCLost}, {0.4f, Attack}})};
	static_cast<void>(Run(records));
	const auto stats = sim.stats();
	EXPECT_EQ(stats.pooledMade, 3);
	EXPECT_EQ(stats.pooledReleased, 3);
	EXPECT_EQ(stats.pooledBadReleases, 0);
	EXPECT_EQ(stats.internalIdLookups, 2) << "the external ids found, shifted by one for the engine's map";
}

// Having nothing to repair is a normal state, so neither an opening line nor an error may appear.
TEST_F(FixUp, LeavesQuietlyWhenThereIsNothingToFix)
{
	const std::vector<std::pair<const char*, std::function<void(ClipRecords&)>>> cases{
	    {"no clip", [](ClipRecords& s) { s.generator.clipGenerator = nullptr; }},
	    {"a clip switched off by its user word", [](ClipRecords& s) { s.clip.userWord = 8; }},
	    {"no trigger array", [](ClipRecords& s) { s.clip.triggers = nullptr; }},
	    {"an empty trigger array", [](ClipRecords& s) { s.triggers.triggers.size = 0; }},
	    {"a trigger array without storage", [](ClipRecords& s) { s.triggers.triggers.data = nullptr; }},
	    {"and no graph either",
	     [](ClipRecords& s) {
		     // Both are missing at once to fix the order of the checks: the triggers are looked at
		     // before the graph, otherwise the missing graph would be reported as an error.
		     s.clip.triggers = nullptr;
		     s.context.behavior = nullptr;
	     }},
	};
	for (const auto& [what, change] : cases) {
		ClipRecords records{sim, GraphLayout({{0.5f, NPCAttack}})};
		change(records);
		LogCapture capture;
		// The clip is taken from the generator after the change, so that the first case really
		// passes null.
		SynchronizedClipHooks::FixSynchronizedClipTriggers(&records.generator, records.context,
		                                                   records.generator.clipGenerator);
		EXPECT_EQ(capture.entries(), Log{}) << what;
		// The ids are still readable after the array header was emptied or cut off, so they come
		// from the storage of the records and not through the clip.
		EXPECT_EQ(records.triggerIds(), std::vector<std::int32_t>{NPCAttack}) << what;
	}
	EXPECT_EQ(sim.stats().pooledMade, 0);
}

// Each case cuts one link that the fix-up needs before it can handle a trigger. The whole log must
// be the one error line: no opening line before it and no "done" after it.
TEST_F(FixUp, SaysWhatIsMissingInOneLineAndChangesNothing)
{
	const std::vector<std::tuple<const char*, std::function<void(ClipRecords&)>, std::string>> cases{
	    {"no behaviour graph", [](ClipRecords& s) { s.context.behavior = nullptr; },
	     "    == a_context.behavior is null! =="},
	    {"no graph data", [](ClipRecords& s) { s.behavior.data = nullptr; },
	     "    == a_context.behavior->data is null! =="},
	    {"no string data", [](ClipRecords& s) { s.graphData.stringData = nullptr; },
	     "    == a_context.behavior->data->stringData is null! =="},
	    {"no event names", [](ClipRecords& s) { s.stringData.eventNames.size = 0; },
	     "    == eventNames in stringData is empty! =="},
	    {"event names without storage", [](ClipRecords& s) { s.stringData.eventNames.data = nullptr; },
	     "    == eventNames in stringData is empty! =="},
	    {"no event id map", [](ClipRecords& s) { s.behavior.eventIdMap = nullptr; },
	     "    == a_context.behavior->eventIdMap is null! =="},
	    {"no character", [](ClipRecords& s) { s.context.character = nullptr; },
	     "    == a_context.character is null! =="},
	    {"no project data", [](ClipRecords& s) { s.animationGraph.projectData = nullptr; },
	     "    == project data of a_context.character is null! =="},
	};
	for (const auto& [what, change, line] : cases) {
		ClipRecords records{sim, GraphLayout({{0.5f, NPCAttack}})};
		change(records);
		EXPECT_EQ(Run(records), (Log{{"error", line}})) << what;
		EXPECT_EQ(records.triggerIds(), std::vector<std::int32_t>{NPCAttack}) << what;
	}
}

TEST_F(FixUp, AFaultHalfwayLeavesTheTriggersAfterItAsTheyAre)
{
	// The first trigger has no prefix and needs no lookup, so the fault hits at the second, and
	// the third is never reached.
	sim.raiseIn(Hooks::Service::GetInternalEventId);
	ClipRecords records{sim, GraphLayout({{0.1f, Attack}, {0.2f, NPCAttack}, {0.3f, NPCJump}})};
	LogCapture capture;
	SynchronizedClipHooks::FixSynchronizedClipTriggers(&records.generator, records.context, &records.clip);
	// The failure line takes the place of "done"; the fault itself must not leave the fix-up.
	EXPECT_EQ(
	    capture.entries(),
	    (Log{kOpening,
	         {"error", "    == fixing up sync clip triggers failed, the remaining triggers are left as they are =="}}));
	EXPECT_EQ(records.triggerIds(), (std::vector<std::int32_t>{Attack, NPCAttack, NPCJump}));
	// The pooled string is needed only to find the external id. Were it held during the following
	// id lookup, the fault there would leave it alive and this count would be 1.
	EXPECT_EQ(sim.stats().livePooled(), 0) << "the lookup's pooled string went back before the fault";
}

TEST_F(FixUp, NeedsTheSynchronizedClipForItsPrefix)
{
	ClipRecords records{sim, GraphLayout({{0.5f, NPCAttack}})};
	LogCapture capture;
	// The clip is passed separately and has triggers to fix, so the missing generator is an error
	// here and not a quiet exit.
	SynchronizedClipHooks::FixSynchronizedClipTriggers(nullptr, records.context, &records.clip);
	EXPECT_EQ(capture.entries(), (Log{{"error", "    == synchronized clip generator is null! =="}}));
	EXPECT_EQ(records.triggerIds(), std::vector<std::int32_t>{NPCAttack});
}

TEST_F(FixUp, ANameWithoutTextIsNoLongerThanThePrefix)
{
	ClipRecords records{sim, GraphLayout({{0.5f, NPCAttack}, {0.6f, Jump}})};
	// A zero word has no text and reads as an empty view; with length 0 it is not longer than
	// "NPC", so the trigger stays as it is without a line.
	records.eventNameStorage[NPCAttack].word = 0;
	// The clip's name may be missing too: the opening line is then written with nothing between
	// "in" and the comma.
	records.clip.clipName.word = 0;
	EXPECT_EQ(Run(records), (Log{{"info", "    == fixing up sync clip triggers in , prefix \"NPC\" =="}, kDone}));
	EXPECT_EQ(records.triggerIds(), (std::vector<std::int32_t>{NPCAttack, Jump}));
}

TEST(FixUpServices, AnUnboundServiceIsNamedOnceWhereTheFirstLookupNeedsIt)
{
	struct Case
	{
		std::vector<Hooks::Service> unbound;
		std::string line;
	};
	// The services are named in a fixed order, not in the order they were unbound: the second case
	// unbinds GetInternalEventId first, yet it comes last in the line.
	const Case cases[] = {
	    {{Hooks::Service::MakePooledString}, "    == engine services not bound: MakePooledString =="},
	    {{Hooks::Service::GetInternalEventId, Hooks::Service::ReleasePooledString},
	     "    == engine services not bound: ReleasePooledString, GetInternalEventId =="},
	};
	for (const auto& c : cases) {
		// A new engine for each case, so that services unbound in one case are bound again in the
		// next.
		SimEngine sim;
		for (const auto service : c.unbound) {
			sim.unbind(service);
		}
		// The trigger without the prefix needs no lookup; the first that does ends the fix-up.
		ClipRecords records{sim, GraphLayout({{0.4f, Jump}, {0.5f, NPCAttack}, {0.6f, NPCJump}})};
		LogCapture capture;
		SynchronizedClipHooks::FixSynchronizedClipTriggers(&records.generator, records.context, &records.clip);
		// A missing service would fail every further lookup alike, so the fix-up stops at the
		// first one with a single line and without "done".
		EXPECT_EQ(capture.entries(), (Log{kOpening, {"error", c.line}}));
		EXPECT_EQ(records.triggerIds(), (std::vector<std::int32_t>{Jump, NPCAttack, NPCJump}));
		// All the services are checked before the first is used. With only GetInternalEventId and
		// ReleasePooledString missing, a string could still be made, but nothing could give it
		// back.
		EXPECT_EQ(sim.stats().pooledMade, 0);
		EXPECT_EQ(sim.stats().internalIdLookups, 0);
	}
}

// Services are asked for only when a name with the prefix turns up, so missing ones must not
// disturb a clip that needs no repair.
TEST(FixUpServices, TriggersThatNeedNoLookupAreFixedUpWithoutTheLookupsServices)
{
	SimEngine sim;
	sim.unbind(Hooks::Service::MakePooledString);
	sim.unbind(Hooks::Service::GetInternalEventId);
	ClipRecords records{sim, GraphLayout({{0.4f, Jump}, {0.5f, Attack}})};
	LogCapture capture;
	SynchronizedClipHooks::FixSynchronizedClipTriggers(&records.generator, records.context, &records.clip);
	EXPECT_EQ(capture.entries(), (Log{kOpening, kDone}));
	EXPECT_EQ(records.triggerIds(), (std::vector<std::int32_t>{Jump, Attack}));
}

// The records are put together by hand because ClipRecords needs a SimEngine, and this test is
// about having none.
TEST(FixUpServices, NoEngineAtAllIsNoCrash)
{
	Hooks::SetServiceResolver(nullptr);
	RE::hkbClipTrigger trigger{0.5f, 0, NPCAttack, 0, nullptr, 0, 0, {}};
	static const char name[] = "NPCAttack";
	RE::hkStringPtr names[] = {{reinterpret_cast<std::uintptr_t>(name)}};
	RE::hkbBehaviorGraphStringData stringData{};
	stringData.eventNames = {names, 1, 1};
	RE::hkbBehaviorGraphData data{};
	data.stringData = &stringData;
	RE::hkbEventIdMap idMap{};
	RE::hkbBehaviorGraph graph{};
	graph.data = &data;
	graph.eventIdMap = &idMap;
	RE::BSAnimationProjectData projectData{};
	RE::BSAnimationGraph animationGraph{};
	animationGraph.projectData = &projectData;
	// The context points at the character inside animationGraph, not at one standing alone, since
	// the project data is reached through the graph around it.
	const RE::hkbContext context{&animationGraph.character, &graph};
	RE::hkbClipTriggerArray triggers{};
	triggers.triggers = {&trigger, 1, 1};
	RE::hkbClipGenerator clip{};
	clip.triggers = &triggers;
	// Zeroed, so it has no prefix text and the default "NPC" applies; the zeroed clip likewise has
	// no name.
	RE::BSSynchronizedClipGenerator generator{};
	generator.clipGenerator = &clip;

	LogCapture capture;
	SynchronizedClipHooks::FixSynchronizedClipTriggers(&generator, context, &clip);
	EXPECT_EQ(
	    capture.entries(),
	    (Log{{"info", "    == fixing up sync clip triggers in , prefix \"NPC\" =="},
	         {"error",
	          "    == engine services not bound: MakePooledString, ReleasePooledString, GetInternalEventId =="}}));
	EXPECT_EQ(trigger.eventId, NPCAttack);
}

namespace
{
	struct SavedCall
	{
		int calls{0};
		RE::BSSynchronizedClipGenerator* generator{nullptr};
		const RE::hkbContext* context{nullptr};
		RE::hkbClipGenerator* clip{nullptr};
		std::uint64_t fourth{0};
		// The first trigger's id at the moment of the call. It still being NPCAttack proves that
		// the fix-up had not run yet.
		std::int32_t firstIdSeen{0};
	};
	SavedCall savedA;
	SavedCall savedB;

	// Taking the record as a template argument makes a separate plain function for each record.
	// Its address fits the saved-call word, and the two targets can be told apart although they
	// share their code.
	template <SavedCall& a_record>
	void EngineTarget(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                  RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth)
	{
		// The right side is evaluated before the assignment, so the old count is read in time. The
		// clip needs at least one trigger, as the first is read without a check.
		a_record = {
		    a_record.calls + 1, a_generator, &a_context, a_clip, a_fourth, a_clip->triggers->triggers.data[0].eventId};
	}

	class HookedCalls : public FixUp
	{
	protected:
		void SetUp() override
		{
			// The records and the saved addresses are globals that outlast a test, so both are set
			// up again for each one.
			savedA = {};
			savedB = {};
			SynchronizedClipHooks::savedCallA = reinterpret_cast<std::uintptr_t>(&EngineTarget<savedA>);
			SynchronizedClipHooks::savedCallB = reinterpret_cast<std::uintptr_t>(&EngineTarget<savedB>);
		}
		// Zero means that no call is saved; leaving the addresses in place would let later tests
		// in this process run these targets.
		void TearDown() override
		{
			SynchronizedClipHooks::savedCallA = 0;
			SynchronizedClipHooks::savedCallB = 0;
		}
	};
} // namespace

TEST_F(HookedCalls, RunTheirOwnSavedTargetFirstWithAllFourArgumentsThenTheFixUp)
{
	// Wider than 32 bits, so passing the fourth argument on through a narrower type would change
	// it.
	constexpr std::uint64_t kFourth = 0xF00D'0000'0004;
	using Hook = void (*)(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&, RE::hkbClipGenerator*,
	                      std::uint64_t) noexcept;
	// Each hook is paired with the record its own target fills and the one that must stay
	// untouched, which would reveal swapped saved calls.
	const std::vector<std::tuple<const char*, Hook, SavedCall*, SavedCall*>> hooks{
	    {"A", &SynchronizedClipHooks::HookedCallA, &savedA, &savedB},
	    {"B", &SynchronizedClipHooks::HookedCallB, &savedB, &savedA},
	};
	for (const auto& [name, hook, own, other] : hooks) {
		ClipRecords records{sim, GraphLayout({{0.5f, NPCAttack}})};
		LogCapture capture;
		hook(&records.generator, records.context, &records.clip, kFourth);
		EXPECT_EQ(own->calls, 1) << name;
		EXPECT_EQ(other->calls, 0) << name;
		EXPECT_EQ(own->generator, &records.generator) << name;
		EXPECT_EQ(own->context, &records.context) << name;
		EXPECT_EQ(own->clip, &records.clip) << name;
		EXPECT_EQ(own->fourth, kFourth) << name;
		EXPECT_EQ(own->firstIdSeen, NPCAttack) << name << ": the engine's target runs before the fix-up";
		EXPECT_EQ(capture.entries(), (Log{kOpening, {"info", "    NPCAttack -> Attack"}, kDone})) << name;
		// Both records are cleared for the second hook; otherwise the call made by hook A would
		// count against B's "other" check.
		savedA = {};
		savedB = {};
	}
}

TEST_F(HookedCalls, WithoutASavedTargetSayTheEngineCallIsSkippedAndStillFixUp)
{
	// Only A loses its target while B keeps one, so the last check can show that A does not borrow
	// B's.
	SynchronizedClipHooks::savedCallA = 0;
	ClipRecords records{sim, GraphLayout({{0.5f, NPCAttack}})};
	LogCapture capture;
	SynchronizedClipHooks::HookedCallA(&records.generator, records.context, &records.clip, 0);
	EXPECT_EQ(capture.entries(),
	          (Log{{"error", "    == HookedCallA has no saved engine call, the engine's call is skipped =="},
	               kOpening,
	               {"info", "    NPCAttack -> Attack"},
	               kDone}));
	EXPECT_EQ(savedB.calls, 0);
}
