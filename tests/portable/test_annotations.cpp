/*
 * Checks how AnnotationsToTriggers turns the annotations of a clip's animation into binding
 * triggers, and how BindingTriggerArray::Append grows the array that receives them. A conversion
 * test describes its tracks with AnnotatedLayout, builds ClipRecords on a SimEngine and runs the
 * conversion. It then reads back the triggers, what the parser was given, the log lines and the
 * engine's counts of buffers, blocks and references. The engine has to exist before the records
 * and the calls that use it. Where a test expects the counts to return to zero, it first gives the
 * triggers back with destroyBindingTriggers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Hooks/BindingTriggerArray.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "LogCapture.h"
#include "SimClipRecords.h"
#include "SimEngine.h"

using tcmwd::sim::AnnotationLayout;
using tcmwd::sim::ClipRecords;
using tcmwd::sim::ClipRecordsLayout;
using tcmwd::sim::PayloadStorage;
using tcmwd::sim::SimEngine;
using tcmwd::test::LogCapture;
using tcmwd::test::LogEntry;
using Log = std::vector<LogEntry>;

namespace
{
	namespace BindingTriggerArray = Hooks::BindingTriggerArray;
	using Triggers = RE::hkArray<RE::hkbBindingTrigger>;

	// None of the three ids is -1, the one parser result that makes no trigger. Zero and the
	// negative number are here to show that neither is mistaken for it.
	constexpr std::int32_t kHitFrame = 7;
	constexpr std::int32_t kZero = 0;
	constexpr std::int32_t kNegative = -5;

	// The parser knows HitFrame and Zero from this layout. A test that needs another name adds it
	// to parseContext.events, and a name that is in neither, such as Unknown, yields no trigger.
	ClipRecordsLayout AnnotatedLayout(std::vector<std::vector<AnnotationLayout>> a_tracks)
	{
		ClipRecordsLayout layout;
		layout.externalIds = {{"HitFrame", kHitFrame}, {"Zero", kZero}};
		layout.annotationTracks = std::move(a_tracks);
		return layout;
	}

	// Times are compared exactly, without a tolerance, because the conversion hands an
	// annotation's time on and does not calculate with it.
	struct Made
	{
		float time;
		std::int32_t eventId;
		std::string payload; // empty: none
		bool operator==(const Made&) const = default;
	};

	// A missing payload and a payload with an empty text both come out as "". A test that has to
	// tell them apart looks at the payload pointer itself.
	std::vector<Made> MadeTriggers(const ClipRecords& a_records)
	{
		std::vector<Made> made;
		for (const auto& trigger : a_records.bindingTriggers()) {
			const auto* payload = RE::as_string_payload(trigger.payload);
			made.push_back({trigger.time, trigger.eventId, payload ? std::string{payload->text.view()} : ""});
		}
		return made;
	}

	// googletest finds this by argument-dependent lookup when a comparison fails and prints the
	// values instead of raw bytes.
	std::ostream& operator<<(std::ostream& a_out, const Made& a_made)
	{
		return a_out << "{" << a_made.time << ", " << a_made.eventId << ", \"" << a_made.payload << "\"}";
	}

	// googletest builds the fixture anew for each test, so no counts, unbound services or injected
	// failures carry over from one test to the next.
	class Annotations : public ::testing::Test
	{
	protected:
		// The capture exists for the length of the call, so the result holds lines written by the
		// conversion and none from building the records. The default null prefix has the same
		// effect as "NPC".
		Log Convert(ClipRecords& a_records, const char* a_prefix = nullptr)
		{
			LogCapture capture;
			Hooks::SynchronizedClipHooks::AnnotationsToTriggers(&a_records.binding, a_prefix, &a_records.parseContext);
			return capture.entries();
		}

		SimEngine sim;
	};
} // namespace

TEST_F(Annotations, OnlyTextsLongerThanThePrefixAndBeginningWithItReachTheParser)
{
	struct Case
	{
		const char* prefix;
		std::vector<std::string> sent;
	};
	// A null or empty prefix falls back to "NPC". The comparison minds the case, so "npc" selects
	// npcHitFrame alone. The prefix is cut off before the parser sees the text, and a text that is
	// nothing but the prefix, as "NPC" or "2_", is not sent because nothing would be left of it.
	const Case cases[] = {
	    {nullptr, {"HitFrame", "Unknown", "HitFrame.left"}},
	    {"", {"HitFrame", "Unknown", "HitFrame.left"}},
	    {"NPC", {"HitFrame", "Unknown", "HitFrame.left"}},
	    {"2_", {"HitFrame"}},
	    {"npc", {"HitFrame"}},
	};
	for (const auto& c : cases) {
		ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPC"},
		                                           {0.2f, "NPCHitFrame"},
		                                           {0.3f, "npcHitFrame"},
		                                           {0.4f, "2_HitFrame"},
		                                           {0.5f, "NPCUnknown"},
		                                           {0.6f, "NPCHitFrame.left"},
		                                           {0.7f, "2_"},
		                                           {0.8f, ""}}})};
		EXPECT_EQ(Convert(records, c.prefix), Log{}) << "the conversion writes no line";
		EXPECT_EQ(records.parseContext.texts, c.sent) << (c.prefix ? c.prefix : "(null)");
	}
}

TEST_F(Annotations, EveryParserResultButMinusOneMakesATrigger)
{
	ClipRecords records{
	    sim,
	    AnnotatedLayout({{{0.1f, "NPCHitFrame"}, {0.2f, "NPCUnknown"}, {0.3f, "NPCZero"}, {0.4f, "NPCNegative"}}})};
	records.parseContext.events.emplace("Negative", kNegative);
	static_cast<void>(Convert(records));
	// The annotation at 0.2 is missing because the parser answers -1 for Unknown. A test for event
	// ids above zero would wrongly drop the last two as well.
	EXPECT_EQ(MadeTriggers(records),
	          (std::vector<Made>{{0.1f, kHitFrame, ""}, {0.3f, kZero, ""}, {0.4f, kNegative, ""}}));
	for (const auto& trigger : records.bindingTriggers()) {
		EXPECT_EQ(trigger.pad04, 0u);
		EXPECT_EQ(trigger.payload, nullptr) << "a buffer left at one byte yields no payload";
	}
}

TEST_F(Annotations, FollowTrackOrderAndAnnotationOrderNotTime)
{
	// The empty second track adds nothing and does not end the walk. In the third track 0.2 stays
	// ahead of 0.1, so nothing is sorted by time.
	ClipRecords records{sim,
	                    AnnotatedLayout({{{0.5f, "NPCHitFrame"}}, {}, {{0.2f, "NPCZero"}, {0.1f, "NPCHitFrame"}}})};
	static_cast<void>(Convert(records));
	EXPECT_EQ(MadeTriggers(records),
	          (std::vector<Made>{{0.5f, kHitFrame, ""}, {0.2f, kZero, ""}, {0.1f, kHitFrame, ""}}));
}

TEST_F(Annotations, AreAppendedAfterTheTriggersTheBindingHolds)
{
	auto layout = AnnotatedLayout({{{0.4f, "NPCHitFrame"}}});
	layout.bindingTriggers = {{0.1f, 3}, {0.2f, 4}};
	ClipRecords records{sim, layout};
	static_cast<void>(Convert(records));
	EXPECT_EQ(MadeTriggers(records), (std::vector<Made>{{0.1f, 3, ""}, {0.2f, 4, ""}, {0.4f, kHitFrame, ""}}));
	EXPECT_EQ(sim.stats().bufferBadFrees, 0) << "the records's own storage is marked as not the array's";
}

TEST_F(Annotations, TheParserGetsAnEmptyTextInZeroedStorageOfItsOwn)
{
	// With 16 extra bytes the length a buffer is given differs from the length asked for, so
	// handing it back with the wrong one of the two would show in bufferLengthMismatches.
	sim.bufferSlack(16);
	ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPCHitFrame"}, {0.2f, "NPCUnknown"}}})};
	static_cast<void>(Convert(records));
	ASSERT_EQ(records.parseContext.buffers.size(), 2u);
	for (const auto& seen : records.parseContext.buffers) {
		EXPECT_TRUE(seen.hadStorage);
		EXPECT_TRUE(seen.zeroFilled) << "fresh storage is not zero until the conversion makes it so";
		// The one byte is the terminating zero, so the parser starts from a valid empty text.
		EXPECT_EQ(seen.size, 1);
		// Capacity 128 in the low bits together with bit 31, the flag for storage the array does
		// not own. The array will therefore not free this buffer itself, and the conversion has to
		// return it.
		EXPECT_EQ(seen.capacityAndFlags, 0x80000080u);
	}
	const auto stats = sim.stats();
	EXPECT_EQ(stats.bufferLengthMismatches, 0) << "each buffer goes back with the length it was given";
	// One trigger of 24 bytes and its 16 bytes of slack. Unknown made no trigger, and both text
	// buffers have gone back.
	EXPECT_EQ(stats.bufferBytesAllocated - stats.bufferBytesFreed, 24 + 16) << "only the triggers' storage is left";
}

TEST_F(Annotations, AStringPayloadIsACopyWithOneReferenceHeldByItsTrigger)
{
	ClipRecords records{sim, AnnotatedLayout({{{0.25f, "NPCHitFrame.left"}}})};
	static_cast<void>(Convert(records));
	// Fatal, because the lines below index the first trigger and follow its payload pointer.
	ASSERT_EQ(MadeTriggers(records), (std::vector<Made>{{0.25f, kHitFrame, "left"}}));
	const auto* payload = RE::as_string_payload(records.bindingTriggers()[0].payload);
	EXPECT_EQ(payload->header.classTable, sim.payloadClassTable());
	EXPECT_EQ(payload->header.memSizeAndFlags, 0xFFFF);
	EXPECT_EQ(payload->header.referenceCount, 1);
	EXPECT_EQ(payload->header.pad0C, 0u);
	EXPECT_TRUE(sim.isStringCopy(payload->text.c_str())) << "the engine made the text, from the buffer's";
	const auto stats = sim.stats();
	// The conversion holds the payload while it appends, and the array element takes a reference
	// of its own. Once the hold is dropped, 2 - 1 = 1 reference remains, the one that belongs to
	// the trigger.
	EXPECT_EQ(stats.referencesAdded, 2) << "the hold and the element";
	EXPECT_EQ(stats.referencesRemoved, 1);
	EXPECT_EQ(stats.stringSlotsNotEmpty, 0);
	EXPECT_EQ(stats.liveBlocks(), 1);
}

TEST_F(Annotations, TheTextBufferGoesBackWhereverTheParserPutTheText)
{
	// Longer than the 128 bytes of the text buffer, so the parser cannot leave the text where it
	// was told to.
	const std::string longText(200, 'x');
	struct Case
	{
		const char* what;
		PayloadStorage storage;
		std::string payload;
	};
	const Case cases[] = {
	    {"in place", PayloadStorage::InPlace, "left"},
	    {"too long for the buffer: the parser grows it", PayloadStorage::InPlace, longText},
	    {"new storage of the array's own", PayloadStorage::OwnedReplacement, "left"},
	    {"storage that is not the array's", PayloadStorage::ForeignReplacement, "left"},
	};
	for (const auto& c : cases) {
		// The second annotation has no payload. Text left over from the first would show up as a
		// payload on its trigger.
		ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPCHitFrame." + c.payload}, {0.2f, "NPCHitFrame"}}})};
		records.parseContext.storage = c.storage;
		const auto before = sim.stats();
		static_cast<void>(Convert(records));
		const auto after = sim.stats();
		EXPECT_EQ(MadeTriggers(records), (std::vector<Made>{{0.1f, kHitFrame, c.payload}, {0.2f, kHitFrame, ""}}))
		    << c.what;
		EXPECT_EQ(after.liveBuffers() - before.liveBuffers(), 1) << c.what << ": only the triggers' storage is left";
		EXPECT_EQ(after.bufferBadFrees, 0) << c.what;
		EXPECT_EQ(after.bufferLengthMismatches, 0) << c.what;
		// One engine serves all the cases, so each returns its triggers before the next begins.
		sim.destroyBindingTriggers(records.binding.triggers);
	}
}

TEST_F(Annotations, ThousandsOfAnnotationsLeaveNothingBehind)
{
	constexpr int kCount = 3000;
	std::vector<AnnotationLayout> track;
	// The three kinds take turns: a third have a payload, a third have none and a third are
	// unknown to the parser. 3000 annotations thus give 2000 triggers, 1000 of them with a payload
	// block and a copied text.
	for (int i = 0; i < kCount; ++i) {
		track.push_back({static_cast<float>(i), i % 3 == 0   ? "NPCHitFrame.p" + std::to_string(i)
		                                        : i % 3 == 1 ? "NPCHitFrame"
		                                                     : "NPCUnknown"});
	}
	ClipRecords records{sim, AnnotatedLayout({track})};
	records.parseContext.storage = PayloadStorage::OwnedReplacement;
	static_cast<void>(Convert(records));
	ASSERT_EQ(records.bindingTriggers().size(), 2000u);
	auto stats = sim.stats();
	// A single buffer is left, the storage of the triggers' array. All text buffers, replaced or
	// not, and all outgrown array storages have been returned by now.
	EXPECT_EQ(stats.liveBuffers(), 1);
	EXPECT_EQ(stats.liveBlocks(), 1000);
	EXPECT_EQ(stats.liveStringCopies(), 1000);
	for (const auto& trigger : records.bindingTriggers()) {
		if (trigger.payload) {
			EXPECT_EQ(trigger.payload->header.referenceCount, 1);
		}
	}

	sim.destroyBindingTriggers(records.binding.triggers);
	stats = sim.stats();
	EXPECT_EQ(stats.liveBuffers(), 0);
	EXPECT_EQ(stats.liveBlocks(), 0);
	EXPECT_EQ(stats.liveStringCopies(), 0);
	EXPECT_EQ(stats.bufferBadFrees, 0);
	EXPECT_EQ(stats.bufferLengthMismatches, 0);
	EXPECT_EQ(stats.overReleases, 0);
	EXPECT_EQ(stats.bufferBytesAllocated, stats.bufferBytesFreed);
	EXPECT_EQ(stats.wrongThis, 0);
}

TEST_F(Annotations, NothingHappensWithoutTargetBindingAnimationOrTracks)
{
	// Each change breaks one link of the path from the binding through the animation and its
	// tracks to the text, and the conversion has to end there without a line in the log. In the
	// cases without storage the size still announces elements, so a check of the size alone would
	// go on to read through a null pointer.
	const std::vector<std::pair<const char*, std::function<void(ClipRecords&)>>> cases{
	    {"no binding", [](ClipRecords& s) { s.binding.binding = nullptr; }},
	    {"no animation", [](ClipRecords& s) { s.animationBinding.animation = nullptr; }},
	    {"no tracks", [](ClipRecords& s) { s.animation.annotationTracks.size = 0; }},
	    {"tracks without storage", [](ClipRecords& s) { s.animation.annotationTracks.data = nullptr; }},
	    {"a track without storage", [](ClipRecords& s) { s.trackStorage[0].annotations.data = nullptr; }},
	    {"an annotation without text", [](ClipRecords& s) { s.annotationStorage[0][0].text.word = 0; }},
	};
	for (const auto& [what, change] : cases) {
		ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPCHitFrame"}}})};
		change(records);
		EXPECT_EQ(Convert(records), Log{}) << what;
		EXPECT_TRUE(records.bindingTriggers().empty()) << what;
	}
	LogCapture capture;
	Hooks::SynchronizedClipHooks::AnnotationsToTriggers(nullptr, nullptr, nullptr);
	EXPECT_EQ(capture.entries(), Log{});
	// The counters belong to the one engine used for the whole test, so these zeros cover every
	// case above as well as the call with null arguments.
	EXPECT_EQ(sim.stats().parserCalls, 0);
	EXPECT_EQ(sim.stats().buffersAllocated, 0);
}

TEST_F(Annotations, AnAllocatorThatGivesNothingCostsTheAnnotationNotTheGame)
{
	struct Case
	{
		const char* what;
		bool noTextBuffer;
		bool noGrowth;
		bool noBlock;
		Log log;
	};
	const Case cases[] = {
	    {"no text buffer",
	     true,
	     false,
	     false,
	     {{"error", "AnnotationsToTriggers: no storage for the text buffer of \"NPCHitFrame.left\", annotation "
	                "skipped"},
	      {"error", "AnnotationsToTriggers: no storage for the text buffer of \"NPCHitFrame\", annotation "
	                "skipped"}}},
	    {"no room for the triggers",
	     false,
	     true,
	     false,
	     {{"error", "AnnotationsToTriggers: no room for the trigger of \"NPCHitFrame.left\", annotation skipped"},
	      {"error", "AnnotationsToTriggers: no room for the trigger of \"NPCHitFrame\", annotation skipped"}}},
	    {"no payload block",
	     false,
	     false,
	     true,
	     {{"error", "AnnotationsToTriggers: no payload could be made for \"NPCHitFrame.left\", annotation "
	                "skipped"}}},
	};
	for (const auto& c : cases) {
		ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPCHitFrame.left"}, {0.2f, "NPCHitFrame"}}})};
		// The two kinds of request are told apart by their size: the text buffer asks for 128
		// bytes, while an array of at most two triggers asks for 24 or 48.
		sim.failBuffers([&](std::int32_t a_bytes) { return a_bytes == 128 ? c.noTextBuffer : c.noGrowth; });
		sim.failBlocks([&](std::int32_t) { return c.noBlock; });
		const auto before = sim.stats();
		EXPECT_EQ(Convert(records), c.log) << c.what;
		const auto after = sim.stats();
		// Without a block only the annotation that has a payload is lost. The plain one needs no
		// block and still becomes a trigger.
		EXPECT_EQ(records.bindingTriggers().size(), c.noBlock ? 1u : 0u) << c.what;
		EXPECT_EQ(after.liveBlocks(), before.liveBlocks()) << c.what << ": no payload is left behind";
		EXPECT_EQ(after.liveStringCopies(), before.liveStringCopies()) << c.what;
		EXPECT_EQ(after.overReleases, 0) << c.what;
		// The two lambdas refer to this round's c, so they are taken out before it ends. This also
		// lets the next case build its records with a working allocator.
		sim.failBuffers(nullptr);
		sim.failBlocks(nullptr);
		sim.destroyBindingTriggers(records.binding.triggers);
		EXPECT_EQ(sim.stats().liveBuffers(), 0) << c.what;
	}
}

TEST_F(Annotations, APayloadTextWithoutItsEndCostsItsAnnotation)
{
	ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPCHitFrame.left"}, {0.2f, "NPCHitFrame"}}})};
	records.parseContext.storage = PayloadStorage::Unterminated;
	EXPECT_EQ(Convert(records),
	          (Log{{"error", "AnnotationsToTriggers: the payload text of \"NPCHitFrame.left\" is not terminated, "
	                         "annotation skipped"}}));
	// The loss stays with the one annotation: the next gets a buffer of its own and is converted
	// as usual.
	EXPECT_EQ(MadeTriggers(records), (std::vector<Made>{{0.2f, kHitFrame, ""}}));
	EXPECT_EQ(sim.stats().liveBlocks(), 0) << "no payload was begun";
	sim.destroyBindingTriggers(records.binding.triggers);
	EXPECT_EQ(sim.stats().liveBuffers(), 0);
}

TEST_F(Annotations, AFaultInTheParserEndsTheConversionWithOneLine)
{
	ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPCHitFrame.left"}, {0.2f, "NPCHitFrame"}}})};
	sim.raiseIn(Hooks::Service::ParseAnnotationEvent);
	// A failed allocation costs one annotation and a line for each, but a fault ends the whole
	// conversion. Two annotations therefore give a single line here.
	EXPECT_EQ(
	    Convert(records),
	    (Log{{"error", "AnnotationsToTriggers: unexpected failure, the remaining annotations are not converted"}}));
	EXPECT_TRUE(records.bindingTriggers().empty());
	EXPECT_EQ(sim.stats().liveBuffers(), 0) << "the text buffer went back as the fault unwound";
}

TEST(AnnotationServices, AnUnboundServiceIsNamedOnceWhereAnAnnotationFirstNeedsIt)
{
	struct Case
	{
		const char* what;
		std::vector<Hooks::Service> unbound;
		std::size_t converted; // of the three annotations, in order
		std::int64_t parsed;
		std::string line; // empty: none
	};
	// The names come in an order of the conversion's own: the case below unbinds SetStringPtr
	// first, yet the line names TlsGetValue first.
	const std::string payloadServices = "AnnotationsToTriggers: engine services not bound: TlsGetValue, "
	                                    "SetStringPtr; annotations not converted";
	// One converted and two parsed means that the plain first annotation went through, the second
	// was parsed and only then found to have a payload, and the conversion stopped before the
	// third. That one would have needed no payload, but it is not tried, so the line appears once.
	const Case cases[] = {
	    {"the payload's services are needed at the first payload",
	     {Hooks::Service::SetStringPtr, Hooks::Service::TlsGetValue},
	     1,
	     2,
	     payloadServices},
	    {"a payload class table that is missing",
	     {Hooks::Service::StringEventPayloadVtable},
	     1,
	     2,
	     "AnnotationsToTriggers: engine services not bound: StringEventPayloadVtable; annotations not converted"},
	    {"the parser is needed at the first annotation",
	     {Hooks::Service::ParseAnnotationEvent},
	     0,
	     0,
	     "AnnotationsToTriggers: engine services not bound: ParseAnnotationEvent; annotations not converted"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// A new engine for each case, since a service that was unbound would otherwise be missing
		// in the following cases too.
		SimEngine sim;
		for (const auto service : c.unbound) {
			sim.unbind(service);
		}
		ClipRecords records{
		    sim, AnnotatedLayout({{{0.1f, "NPCHitFrame"}, {0.2f, "NPCHitFrame.left"}, {0.3f, "NPCHitFrame"}}})};
		LogCapture capture;
		Hooks::SynchronizedClipHooks::AnnotationsToTriggers(&records.binding, nullptr, &records.parseContext);
		EXPECT_EQ(capture.entries(), (Log{{"error", c.line}}));
		EXPECT_EQ(records.bindingTriggers().size(), c.converted);
		EXPECT_EQ(sim.stats().parserCalls, c.parsed);
		EXPECT_EQ(sim.stats().liveBlocks(), 0) << "no payload was begun";
		sim.destroyBindingTriggers(records.binding.triggers);
	}
}

// The services that build a payload are asked for only once the parser has left a payload text.
// Plain annotations, here in two tracks, are converted without them and nothing is logged.
TEST(AnnotationServices, AnnotationsWithoutPayloadAreConvertedWithoutThePayloadsServices)
{
	SimEngine sim;
	for (const auto service :
	     {Hooks::Service::StringEventPayloadVtable, Hooks::Service::SetStringPtr, Hooks::Service::MemoryRouterTlsIndex,
	      Hooks::Service::TlsGetValue, Hooks::Service::AddReference, Hooks::Service::RemoveReference}) {
		sim.unbind(service);
	}
	ClipRecords records{sim, AnnotatedLayout({{{0.1f, "NPCHitFrame"}}, {{0.2f, "NPCHitFrame"}}})};
	LogCapture capture;
	Hooks::SynchronizedClipHooks::AnnotationsToTriggers(&records.binding, nullptr, &records.parseContext);
	EXPECT_EQ(capture.entries(), Log{});
	ASSERT_EQ(records.bindingTriggers().size(), 2u);
	for (const auto& trigger : records.bindingTriggers()) {
		EXPECT_EQ(trigger.payload, nullptr);
	}
	sim.destroyBindingTriggers(records.binding.triggers);
}

// Half a slot is rounded up: 3 * 1.5 = 4.5 gives 5 and 5 * 1.5 = 7.5 gives 8. A capacity of 0
// would stay at 0 under that rule and gets 1 instead, or an empty array could never grow.
TEST(BindingTriggerGrowth, RaisesTheCapacityByHalfInSinglePrecision)
{
	EXPECT_EQ(BindingTriggerArray::GrownCapacity(0), 1);
	EXPECT_EQ(BindingTriggerArray::GrownCapacity(1), 2);
	EXPECT_EQ(BindingTriggerArray::GrownCapacity(2), 3);
	EXPECT_EQ(BindingTriggerArray::GrownCapacity(3), 5);
	EXPECT_EQ(BindingTriggerArray::GrownCapacity(4), 6);
	EXPECT_EQ(BindingTriggerArray::GrownCapacity(5), 8);
}

TEST(BindingTriggerGrowth, AppendsReachTheEnginesCapacitiesAndKeepEveryElement)
{
	SimEngine sim;
	Triggers array{nullptr, 0, 0};
	std::vector<std::int32_t> capacities;
	// 18 is itself one of the capacities, after 12 * 1.5, so the last append fills the array
	// exactly and no eighth storage is needed.
	for (int i = 0; i < 18; ++i) {
		ASSERT_TRUE(BindingTriggerArray::Append(array, static_cast<float>(i), i, nullptr));
		if (capacities.empty() || capacities.back() != array.capacity()) {
			capacities.push_back(array.capacity());
		}
	}
	EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 2, 3, 5, 8, 12, 18}));
	for (int i = 0; i < 18; ++i) {
		EXPECT_EQ(array.data[i].eventId, i);
		EXPECT_EQ(array.data[i].time, static_cast<float>(i));
	}
	const auto stats = sim.stats();
	// Seven capacities mean seven allocations. The first growth starts from a null pointer and has
	// nothing to return, which leaves six old storages to free.
	EXPECT_EQ(stats.buffersAllocated, 7);
	EXPECT_EQ(stats.buffersFreed, 6) << "each old storage went back, with its length";
	EXPECT_EQ(stats.bufferLengthMismatches, 0);
	sim.destroyBindingTriggers(array);
}

TEST(BindingTriggerGrowth, CarriesBothFlagsAndFreesOnlyOwnedStorage)
{
	SimEngine sim;
	constexpr std::uint32_t kBit30 = 0x40000000;
	constexpr std::uint32_t kBit31 = 0x80000000;

	RE::hkbBindingTrigger fixed[2]{{0.1f, 0, 1, 0, nullptr}, {0.2f, 0, 2, 0, nullptr}};
	// The word holds the capacity in its low bits and the two flags above it; bit 31 says that the
	// storage is not the array's. Size and capacity are both 2, so the append has to move the
	// elements off this local array, which must never reach the allocator.
	Triggers notOwned{fixed, 2, static_cast<std::int32_t>(kBit31 | kBit30 | 2)};
	ASSERT_TRUE(BindingTriggerArray::Append(notOwned, 0.3f, 3, nullptr));
	EXPECT_EQ(static_cast<std::uint32_t>(notOwned.capacityAndFlags), kBit31 | kBit30 | 3);
	EXPECT_NE(notOwned.data, fixed);
	EXPECT_EQ(notOwned.data[1].eventId, 2);
	EXPECT_EQ(sim.stats().buffersFreed, 0);
	EXPECT_EQ(sim.stats().bufferBadFrees, 0) << "storage that is not the array's is never given back";

	auto* owned = static_cast<RE::hkbBindingTrigger*>(sim.allocateBuffer(sizeof(RE::hkbBindingTrigger)));
	*owned = {0.1f, 0, 1, 0, nullptr};
	// Without bit 31 the array owns its block, so growing from 1 to 2 has to return it, with the
	// length of one element. Bit 30 has no say in that and is merely carried over.
	Triggers flagged{owned, 1, static_cast<std::int32_t>(kBit30 | 1)};
	ASSERT_TRUE(BindingTriggerArray::Append(flagged, 0.2f, 2, nullptr));
	EXPECT_EQ(static_cast<std::uint32_t>(flagged.capacityAndFlags), kBit30 | 2);
	EXPECT_EQ(flagged.data[0].eventId, 1);
	EXPECT_EQ(sim.stats().buffersFreed, 1);
	EXPECT_EQ(sim.stats().bufferBadFrees, 0);
	EXPECT_EQ(sim.stats().bufferLengthMismatches, 0);

	sim.destroyBindingTriggers(notOwned);
	sim.destroyBindingTriggers(flagged);
}

TEST(BindingTriggerGrowth, NewStorageIsZeroBeyondTheElementsThoughTheAllocatorFillsIt)
{
	SimEngine sim;
	Triggers array{nullptr, 0, 0};
	for (int i = 0; i < 4; ++i) {
		ASSERT_TRUE(BindingTriggerArray::Append(array, 1.0f, i, nullptr));
	}
	ASSERT_EQ(array.capacity(), 5);
	const RE::hkbBindingTrigger zero{};
	// Four appends lead to a capacity of 5, so this looks at one unused slot. It is compared as
	// raw memory, which includes the padding fields.
	for (int i = array.size; i < array.capacity(); ++i) {
		EXPECT_EQ(std::memcmp(&array.data[i], &zero, sizeof(zero)), 0) << i;
	}
	sim.destroyBindingTriggers(array);
}

TEST(BindingTriggerGrowth, AnElementTakesItsOwnReferenceAndIgnoresWhatTheSlotHeld)
{
	SimEngine sim;
	auto* payload = sim.payload("left");
	RE::hkbBindingTrigger storage[2]{};
	// Stands in for garbage in an unused slot. A slot at or beyond the size holds no element, so
	// Append has to overwrite the pointer; releasing it would take away a reference the array
	// never had.
	storage[1].payload = sim.payload("stale");
	Triggers array{storage, 1, static_cast<std::int32_t>(0x80000000u | 2)};
	ASSERT_TRUE(BindingTriggerArray::Append(array, 0.5f, 9, payload));
	EXPECT_EQ(array.data[1].payload, payload);
	// One reference is the test's own from making the payload, the other was added for the
	// element.
	EXPECT_EQ(sim.references(payload), 2);
	EXPECT_EQ(sim.stats().referencesRemoved, 0);
}

TEST(BindingTriggerGrowth, AFailedReserveLeavesTheArrayAsItWas)
{
	SimEngine sim;
	sim.failBuffers([](std::int32_t) { return true; });
	auto* payload = sim.payload("left");
	// A capacity of 0 with only bit 30 set: the first append must reserve storage and fails at
	// once. The flag is there so that the check below also notices a capacity word that was reset
	// to plain 0.
	Triggers array{nullptr, 0, static_cast<std::int32_t>(0x40000000u)};
	EXPECT_FALSE(BindingTriggerArray::Append(array, 0.5f, 9, payload));
	EXPECT_EQ(array.data, nullptr);
	EXPECT_EQ(array.size, 0);
	EXPECT_EQ(static_cast<std::uint32_t>(array.capacityAndFlags), 0x40000000u);
	// The element's reference may be taken only when the element has a place. Taken earlier, it
	// would have no owner after this failure and the payload could never be freed.
	EXPECT_EQ(sim.references(payload), 1);
}
