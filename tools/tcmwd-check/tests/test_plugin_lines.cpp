// The plugin's lines against the log reader. Every line the plugin writes is written here by the
// code that writes it (the installation over a small memory map of a game, the fix-up, the
// annotation conversion and the activation report over the simulated engine, the start's lines
// and the fatal reports), then read by the checker's reader: each must be of the kind it is, at the
// level the reader's table gives it, and every kind the reader knows must be written by some line.
// A line whose fixed words change in the plugin and not in the reader fails here, by its text.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ActivationFixture.h"
#include "FailingAllocation.h"
#include "FakeGame.h"
#include "Hooks/Installation.h"
#include "Hooks/LogHooks.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "LogCapture.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/ModuleMessages.h"
#include "SKSE/Report.h"
#include "SKSE/ReportMessages.h"
#include "SKSE/StartLines.h"
#include "SimClipRecords.h"
#include "SimEngine.h"
#include "log/LineKinds.h"
#include "log/LogSummary.h"

namespace
{
	using tcmwd::check::LineKind;
	using tcmwd::sim::ClipRecords;
	using tcmwd::sim::ClipRecordsLayout;
	using tcmwd::sim::ClipTriggerLayout;
	using tcmwd::sim::SimEngine;
	using tcmwd::test::FakeGame;
	using tcmwd::test::LogCapture;
	using Written = std::vector<tcmwd::test::LogEntry>;
	using enum LineKind;
	namespace fake = tcmwd::test::fake;
	namespace SynchronizedClipHooks = Hooks::SynchronizedClipHooks;

	// A line as the reader should take it; a fatal report by its text too, since every critical line
	// fits the reader's catch-all.
	struct Expected
	{
		LineKind kind;
		// Left empty, the text is not compared. When set, it is the first line of the first field
		// the reader captured.
		std::optional<std::string> text{};
	};

	std::string key(LineKind a_kind)
	{
		return std::string{tcmwd::check::line_kind(a_kind).key};
	}

	// What the reader made of every line written, and which kinds it met.
	class Reading
	{
	public:
		// Lines are paired with expectations by position, so one line too many or too few shifts
		// all that follow. The size check therefore prints everything that was written, and it
		// does not stop the test: the pairs up to the shorter length are still compared.
		void check(const std::string& a_scenario, const Written& a_written, const std::vector<Expected>& a_expected)
		{
			SCOPED_TRACE(a_scenario);
			EXPECT_EQ(a_written.size(), a_expected.size()) << lines(a_written);
			for (std::size_t i = 0; i < a_written.size() && i < a_expected.size(); ++i) {
				check(a_written[i], a_expected[i]);
			}
		}

		// True once a line of this kind was written where it was expected. The test asks this
		// after all scenarios have run, to find kinds that no line covers.
		[[nodiscard]] bool met(LineKind a_kind) const { return _met.contains(a_kind); }

	private:
		static std::string lines(const Written& a_written)
		{
			std::string text = "the plugin wrote:";
			for (const auto& [level, message] : a_written) {
				text += "\n[" + level + "] " + message;
			}
			return text;
		}

		// Checks one line in steps: the reader must know it, then give it the expected kind, then
		// the level and text are compared. The first two failures return early, so such a line
		// does not count its kind as met and the coverage check at the end of the test can report
		// it as well.
		void check(const tcmwd::test::LogEntry& a_line, const Expected& a_expected)
		{
			const auto& [level, message] = a_line;
			const auto line = "[" + level + "] " + message;
			// The reader gets the level along with the message, as it would from a log line, so a
			// known text may still go unmatched because of its level.
			const auto match = tcmwd::check::match_line(level, message);
			if (!match) {
				ADD_FAILURE() << "the reader does not know the line \"" << line << "\", a line of the kind "
				              << key(a_expected.kind);
				return;
			}
			if (match->kind != a_expected.kind) {
				ADD_FAILURE() << "the line \"" << line << "\" reads as " << key(match->kind) << ", not "
				              << key(a_expected.kind);
				return;
			}
			EXPECT_EQ(level, tcmwd::check::line_kind(match->kind).level) << "the level of the line " << line;
			if (a_expected.text) {
				// A kind without fields gives an empty text, so fields[0] is read only when the
				// match filled it.
				const auto text = match->field_count == 0 ? std::string_view{} : match->fields[0];
				// For a text of one line, find gives npos and substr keeps the whole; for a longer
				// report, only what stands before the first line break is compared.
				EXPECT_EQ(text.substr(0, text.find('\n')), *a_expected.text) << "the fatal report " << line;
			}
			// Reached even when the level or the text was wrong, because those checks record a
			// failure without returning.
			_met.insert(match->kind);
		}

		std::set<LineKind> _met;
	};

	// The capture exists only while a_write runs, so lines logged before or after are not in the
	// result. The entries are returned by value and outlive it.
	Written Capture(const std::function<void()>& a_write)
	{
		LogCapture capture;
		a_write();
		return capture.entries();
	}

	// ---- the installation

	// Each place of the game as the look finds it, over every arrangement below.
	std::set<Hooks::Finding> findings_met;

	// Looks at the arranged game first and then installs into the same game. The look must come
	// first, to judge the places as the case arranged them and not as the installation left them.
	// It runs outside the capture, so the result holds the lines of InstallPatches alone. Its
	// findings go to findings_met, which the test checks for completeness at the end.
	Written Install(const std::function<void(FakeGame&)>& a_arrange)
	{
		FakeGame game;
		a_arrange(game);
		for (const auto& finding : Hooks::CheckPatches(game)) {
			findings_met.insert(finding.finding);
		}
		// The saved addresses are globals shared by all scenarios, so they are cleared to keep an
		// earlier case from reaching into this one.
		SynchronizedClipHooks::savedCallA = 0;
		SynchronizedClipHooks::savedCallB = 0;
		Hooks::LogHooks::savedActivate = 0;
		auto written = Capture([&] { Hooks::InstallPatches(game); });
		// Cleared again because game ends with this function: an address saved from it must not be
		// called by the fix-up and activation scenarios that run later.
		SynchronizedClipHooks::savedCallA = 0;
		SynchronizedClipHooks::savedCallB = 0;
		Hooks::LogHooks::savedActivate = 0;
		return written;
	}

	// Runs the installation once for each arrangement on a fresh FakeGame, and expects the lines
	// in the exact order they are written: hooking first, then a line for each place that needs
	// one, then success or patches_missed.
	void ReadInstallationLines(Reading& a_reading)
	{
		using fake::activate_entry;
		using fake::annotations_site;
		using fake::call_a_site;
		using fake::call_b_site;
		using fake::nop_site;
		struct Case
		{
			const char* what;
			// Changes the game from a state in which every patch goes in, so the expected lines
			// follow from this change alone.
			std::function<void(FakeGame&)> arrange;
			std::vector<Expected> lines;
		};
		// A patch that goes in without anything to tell writes no line of its own, which is why
		// the first case has only hooking and success. A refused patch adds its reason, and
		// patches_missed closes the list once however many were refused: the case without
		// trampoline blocks has four reasons and one closing line.
		const Case cases[] = {
		    {"every patch goes in", [](FakeGame&) {}, {{hooking}, {success}}},
		    {"a location at address 0",
		     [](FakeGame& f) { f.move(Hooks::kCallBPatch.location, 0); },
		     {{hooking}, {patch_at_zero}, {patches_missed}}},
		    {"bytes that cannot be read",
		     [](FakeGame& f) { f.move(Hooks::kCallBPatch.location, 0x3'0000'0000); },
		     {{hooking}, {patch_unreadable}, {patches_missed}}},
		    {"code that moved, and the no-operations of its function",
		     [](FakeGame& f) {
			     // One changed place gives two lines: the call is not found at call_a_site, and
			     // the no-operations, themselves untouched, are reported as following it. A
			     // refusal at call_b_site in the cases below brings no such second line.
			     f.put(call_a_site, {0x48, 0x8B, 0x05, 0x12, 0x34});
		     },
		     {{hooking}, {patch_not_the_call}, {patch_follows}, {patches_missed}}},
		    {"a call into data",
		     [](FakeGame& f) { f.put_call(call_b_site, 0xE8, fake::class_table); },
		     {{hooking}, {patch_call_to_data}, {patches_missed}}},
		    {"another plugin's jump",
		     [](FakeGame& f) { f.put_call(call_b_site, 0xE9, fake::other_hook); },
		     {{hooking}, {patch_held_by_jump}, {patches_missed}}},
		    {"another plugin's long jump at the no-operations",
		     [](FakeGame& f) {
			     // An x86-64 indirect jump with displacement 0 reads its target from the 8 bytes
			     // right behind its own 6, hence the pointer at nop_site + 6. Both writes are
			     // needed for the place to read as another plugin's jump.
			     f.put(nop_site, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00});
			     f.put_pointer(nop_site + 6, fake::other_hook);
		     },
		     {{hooking}, {patch_long_jump}, {patches_missed}}},
		    {"a long instruction of no one's at the no-operations",
		     [](FakeGame& f) {
			     // The same two opening bytes, but the little-endian displacement is 0x10000000,
			     // so the target would be read 256 MB further on, where the case puts no pointer.
			     // The place is then told as a long instruction and not as a jump to another
			     // plugin.
			     f.put(nop_site, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x10});
		     },
		     {{hooking}, {patch_long_instruction}, {patches_missed}}},
		    {"an empty entry",
		     [](FakeGame& f) { f.put_pointer(activate_entry, 0); },
		     {{hooking}, {patch_empty_entry}, {patches_missed}}},
		    {"an entry that leads to data",
		     [](FakeGame& f) { f.put_pointer(activate_entry, fake::class_table); },
		     {{hooking}, {patch_entry_not_code}, {patches_missed}}},
		    {"no trampoline block",
		     [](FakeGame& f) { f.blocks = false; },
		     {{hooking}, {patch_no_block}, {patch_no_block}, {patch_no_block}, {patch_follows}, {patches_missed}}},
		    {"places whose protection cannot be raised",
		     [](FakeGame& f) {
			     // Two locked places give two lines of the same kind, one for each, before the
			     // single patches_missed.
			     f.locked = {call_b_site, activate_entry};
		     },
		     {{hooking}, {patch_unprotectable}, {patch_unprotectable}, {patches_missed}}},
		    {"other plugins' hooks called in turn",
		     [](FakeGame& f) {
			     // Hooks that can be called in turn do not count as missed: both places are told
			     // as shared and the installation still ends in success.
			     f.put_call(call_a_site, 0xE8, fake::other_base + 0x2200);
			     f.put_pointer(activate_entry, fake::other_base + 0x4400);
		     },
		     {{hooking}, {patch_shared}, {patch_shared}, {success}}},
		    {"other plugins' hooks replaced",
		     [](FakeGame& f) {
			     // At these two places the other hook is replaced instead of called, so the kind
			     // is patch_displaced. That too ends in success, since the patches themselves went
			     // in.
			     f.put_call(annotations_site, 0xE8, fake::other_base + 0x2200);
			     f.put_call(nop_site, 0xE9, fake::other_base + 0x3300);
		     },
		     {{hooking}, {patch_displaced}, {patch_displaced}, {success}}},
		};
		for (const auto& c : cases) {
			a_reading.check(std::string{"installation: "} + c.what, Install(c.arrange), c.lines);
		}
	}

	// ---- the fix-up

	// Internal ids are the positions in this table.
	enum FixUpName : std::int32_t
	{
		// The order must stay that of eventNames in FixUpLayout, because a trigger's id is an
		// index into that list: NPCAttack is 0 and NPCFar is 4.
		NPCAttack,
		Attack,
		NPCJump,
		NPCLost,
		NPCFar,
		// 5, the first id past the table; a trigger with this id gives id_out_of_bounds.
		kFixUpNames
	};
	// The external ids 10, 12 and 13 all lie outside the positions 0 to 4, so an external id taken
	// for an internal one by mistake cannot pass as a valid name.
	constexpr std::uint32_t kAttackExternal = 10;
	constexpr std::uint32_t kLostExternal = 12; // the graph's id map does not know it
	constexpr std::uint32_t kFarExternal = 13;  // the graph's id map sends it past the name table

	// Lays out a graph in which the outcome depends only on the trigger's name. NPCAttack loses
	// its NPC, Attack has external id 10, and 10 leads to internal id 1, so the trigger is
	// rewritten.
	ClipRecordsLayout FixUpLayout(std::vector<ClipTriggerLayout> a_triggers)
	{
		ClipRecordsLayout layout;
		layout.eventNames = {"NPCAttack", "Attack", "NPCJump", "NPCLost", "NPCFar"};
		// Jump is left out on purpose: NPCJump then has no external id to go by and gives
		// no_match.
		layout.externalIds = {{"Attack", kAttackExternal}, {"Lost", kLostExternal}, {"Far", kFarExternal}};
		// 12 is missing here, so NPCLost gets an external id but no internal one and gives
		// not_found. 13 leads to 42, past the five names, so NPCFar gives internal_out_of_bounds.
		layout.internalIds = {{kAttackExternal, Attack}, {kFarExternal, 42}};
		layout.clipName = "Sync_Clip";
		layout.triggers = std::move(a_triggers);
		return layout;
	}

	// Does nothing; its address is saved as call B below, so that the hook has a function of the
	// right signature to pass on to.
	void RecordCall(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&, RE::hkbClipGenerator*, std::uint64_t) {}

	// Covers the fix-up's lines: one run with every outcome of a trigger, then one run for each
	// thing that can stop it, and at last the two hooks that call it. Each block builds its own
	// engine and records, because a run may rewrite the triggers.
	void ReadFixUpLines(Reading& a_reading)
	{
		const auto fix_up = [](ClipRecords& a_records) {
			return Capture([&] {
				SynchronizedClipHooks::FixSynchronizedClipTriggers(&a_records.generator, a_records.context,
				                                                   &a_records.clip);
			});
		};
		{
			SimEngine sim;
			// Six triggers, one for each outcome, and the lines are expected in their order. The
			// second has the id -1, which gives invalid_id, and the third has 5, which is past the
			// table; the other four are resolved by name through the maps of FixUpLayout. One bad
			// trigger does not stop those after it.
			ClipRecords records{sim, FixUpLayout({{0.1f, NPCAttack},
			                                      {0.2f, -1},
			                                      {0.3f, kFixUpNames},
			                                      {0.4f, NPCJump},
			                                      {0.5f, NPCLost},
			                                      {0.6f, NPCFar}})};
			a_reading.check("fix-up: one trigger of each outcome", fix_up(records),
			                {{fixup_start},
			                 {rewrite},
			                 {invalid_id},
			                 {id_out_of_bounds},
			                 {no_match},
			                 {not_found},
			                 {internal_out_of_bounds},
			                 {fixup_done}});
		}
		struct Missing
		{
			const char* what;
			std::function<void(ClipRecords&)> change;
			LineKind kind;
		};
		// Each entry takes away one link that the fix-up follows to the names and ids. The only
		// line expected is the one naming the failure: these checks come before fixup_start is
		// written, so neither a start nor a done line may appear.
		const Missing missing[] = {
		    {"no behaviour graph", [](ClipRecords& s) { s.context.behavior = nullptr; }, fixup_missing_record},
		    {"no graph data", [](ClipRecords& s) { s.behavior.data = nullptr; }, fixup_missing_record},
		    {"no string data", [](ClipRecords& s) { s.graphData.stringData = nullptr; }, fixup_missing_record},
		    {"no event names", [](ClipRecords& s) { s.stringData.eventNames.size = 0; }, fixup_no_event_names},
		    {"no event id map", [](ClipRecords& s) { s.behavior.eventIdMap = nullptr; }, fixup_missing_record},
		    {"no character", [](ClipRecords& s) { s.context.character = nullptr; }, fixup_missing_record},
		    {"no project data", [](ClipRecords& s) { s.animationGraph.projectData = nullptr; }, fixup_missing_record},
		};
		for (const auto& m : missing) {
			SimEngine sim;
			// Declared after the engine it is built on, so it is destroyed first, while that
			// engine still exists.
			ClipRecords records{sim, FixUpLayout({{0.1f, NPCAttack}})};
			m.change(records);
			a_reading.check(std::string{"fix-up: "} + m.what, fix_up(records), {{m.kind}});
		}
		{
			SimEngine sim;
			ClipRecords records{sim, FixUpLayout({{0.1f, NPCAttack}})};
			// Calls the function directly, because fix_up passes the address of a member and so
			// can never hand over a null generator.
			a_reading.check("fix-up: no synchronized clip generator", Capture([&] {
				                SynchronizedClipHooks::FixSynchronizedClipTriggers(nullptr, records.context,
				                                                                   &records.clip);
			                }),
			                {{fixup_missing_record}});
		}
		{
			SimEngine sim;
			ClipRecords records{sim, FixUpLayout({{0.1f, NPCAttack}})};
			// Unbound services are noticed later than missing records: here fixup_start is already
			// written when the fix-up gives up.
			sim.unbind(Hooks::Service::MakePooledString);
			a_reading.check("fix-up: unbound services", fix_up(records), {{fixup_start}, {fixup_services}});
		}
		{
			SimEngine failing;
			ClipRecords records{failing, FixUpLayout({{0.1f, NPCAttack}})};
			// The fault comes at the last lookup of the trigger, after the start line. It must end
			// in fixup_failed inside the fix-up, with no fixup_done and nothing escaping into the
			// test.
			failing.raiseIn(Hooks::Service::GetInternalEventId);
			a_reading.check("fix-up: a fault in the engine", fix_up(records), {{fixup_start}, {fixup_failed}});
		}
		{
			SimEngine engine;
			ClipRecords records{engine, FixUpLayout({{0.1f, NPCAttack}})};
			// Call A has no saved address and call B has one. The hook for A must report that and
			// still fix the triggers, which gives four lines; the hook for B gives three.
			SynchronizedClipHooks::savedCallA = 0;
			SynchronizedClipHooks::savedCallB = reinterpret_cast<std::uintptr_t>(&RecordCall);
			const auto both = Capture([&] {
				SynchronizedClipHooks::HookedCallA(&records.generator, records.context, &records.clip, 0);
				// The first hook has already rewritten the trigger to Attack. Without putting the
				// ids back, the second would not find NPCAttack and its rewrite line would be
				// missing.
				records.resetTriggerIds();
				SynchronizedClipHooks::HookedCallB(&records.generator, records.context, &records.clip, 0);
			});
			// Cleared before the check so that the global does not stay set for later scenarios.
			SynchronizedClipHooks::savedCallB = 0;
			a_reading.check("fix-up: the hooked calls, one without its saved engine call", both,
			                {{fixup_no_saved_call},
			                 {fixup_start},
			                 {rewrite},
			                 {fixup_done},
			                 {fixup_start},
			                 {rewrite},
			                 {fixup_done}});
		}
	}

	// ---- the annotation conversion

	constexpr std::int32_t kHitFrame = 7;

	// One annotation is enough: NPCHitFrame.left holds the prefix, the event HitFrame and the
	// payload left. Converting it takes the parser, a text buffer, a payload block and room for
	// the trigger, which are what the cases below take away.
	ClipRecordsLayout AnnotatedLayout()
	{
		ClipRecordsLayout layout;
		layout.externalIds = {{"HitFrame", kHitFrame}};
		layout.annotationTracks = {{{0.1f, "NPCHitFrame.left"}}};
		return layout;
	}

	// Makes the conversion fail at each of its steps in turn and expects exactly one line for each
	// failure.
	void ReadAnnotationLines(Reading& a_reading)
	{
		struct Case
		{
			const char* what;
			std::function<void(SimEngine&, ClipRecords&)> arrange;
			LineKind kind;
		};
		// The two cases that fail buffers differ by size. Refusing every buffer stops at the text
		// buffer with annotation_no_storage; refusing all but requests of 128 bytes lets that one
		// through, and the failure moves on to the trigger list with annotation_no_room.
		const Case cases[] = {
		    {"an unbound parser", [](SimEngine& e, ClipRecords&) { e.unbind(Hooks::Service::ParseAnnotationEvent); },
		     annotations_services},
		    {"no text buffer", [](SimEngine& e, ClipRecords&) { e.failBuffers([](std::int32_t) { return true; }); },
		     annotation_no_storage},
		    {"a payload text without its end",
		     [](SimEngine&, ClipRecords& r) { r.parseContext.storage = tcmwd::sim::PayloadStorage::Unterminated; },
		     annotation_unterminated},
		    {"no payload block", [](SimEngine& e, ClipRecords&) { e.failBlocks([](std::int32_t) { return true; }); },
		     annotation_no_payload},
		    {"no room for the trigger",
		     [](SimEngine& e, ClipRecords&) { e.failBuffers([](std::int32_t a_bytes) { return a_bytes != 128; }); },
		     annotation_no_room},
		    {"a fault in the parser",
		     [](SimEngine& e, ClipRecords&) { e.raiseIn(Hooks::Service::ParseAnnotationEvent); }, annotations_failed},
		};
		for (const auto& c : cases) {
			SimEngine sim;
			ClipRecords records{sim, AnnotatedLayout()};
			// Arranged after the records are built, so the failures set here hit the conversion
			// and not the building of its input.
			c.arrange(sim, records);
			const auto written = Capture([&] {
				SynchronizedClipHooks::AnnotationsToTriggers(&records.binding, nullptr, &records.parseContext);
			});
			a_reading.check(std::string{"annotation conversion: "} + c.what, written, {{c.kind}});
			// The failure rules are lifted before the cleanup, so releasing the triggers runs on
			// an engine whose allocations work again.
			sim.failBuffers(nullptr);
			sim.failBlocks(nullptr);
			// The conversion may have attached a trigger list to the binding before it failed; it
			// is released here while the engine still exists.
			sim.destroyBindingTriggers(records.binding.triggers);
		}
	}

	// ---- the activation report

	using tcmwd::sim::activation::ReportLayout;

	// Does nothing, so the triggers listed after the activation are those the layout set up.
	void EngineActivate(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&) {}

	// Covers the report around the hooked Activate: complete, with empty sections, and broken off
	// at several points. Where a scenario is about one line only, the others are filtered out
	// before the check.
	void ReadActivationLines(Reading& a_reading)
	{
		const auto activate = [](ClipRecords& a_records) {
			return Capture([&] {
				Hooks::LogHooks::BSSynchronizedClipGenerator_Activate(&a_records.generator, a_records.context);
			});
		};
		const auto engine_activate = reinterpret_cast<std::uintptr_t>(&EngineActivate);
		// Stays set for all the blocks up to the last one, which needs it to be 0.
		Hooks::LogHooks::savedActivate = engine_activate;
		{
			SimEngine sim;
			ClipRecords records{sim, ReportLayout()};
			// The order shows how the report is split: the triggers before activation come first,
			// then the activation itself, and the original, binding and final lists follow once it
			// is done. The binding list has a trigger whose external id cannot be converted, and
			// the one after it is still listed.
			a_reading.check("activation report: a clip with triggers of every section", activate(records),
			                {{start},
			                 {pre_heading},
			                 {trigger_payload},
			                 {trigger},
			                 {activating},
			                 {done_activating},
			                 {original_heading},
			                 {trigger},
			                 {binding_heading},
			                 {trigger_payload},
			                 {invalid_external_id},
			                 {trigger},
			                 {final_heading},
			                 {trigger_payload},
			                 {trigger},
			                 {end}});
		}
		{
			SimEngine sim;
			ClipRecords records{sim, ReportLayout()};
			// The sections are emptied in two ways: the clip's lists by null pointers, the
			// binding's by a size of 0. Each must give its heading and then its own line saying
			// that there are none.
			records.clip.triggers = nullptr;
			records.clip.originalTriggers = nullptr;
			records.binding.triggers.size = 0;
			a_reading.check("activation report: sections without triggers", activate(records),
			                {{start},
			                 {pre_heading},
			                 {no_pre},
			                 {activating},
			                 {done_activating},
			                 {original_heading},
			                 {no_original},
			                 {binding_heading},
			                 {no_binding_triggers},
			                 {final_heading},
			                 {no_final},
			                 {end}});
		}
		{
			SimEngine sim;
			ClipRecords records{sim, ReportLayout()};
			records.context.character = nullptr;
			sim.unbind(Hooks::Service::GetInternalEventId);
			auto written = activate(records);
			// Only the binding's lines are in question here.
			std::erase_if(written,
			              [](const auto& a_line) { return a_line.second.find("no binding") == std::string::npos; });
			a_reading.check("activation report: no binding", written, {{no_binding}});
		}
		{
			SimEngine sim;
			ClipRecords records{sim, ReportLayout()};
			sim.unbind(Hooks::Service::GetInternalEventId);
			auto written = activate(records);
			// Keeps only lines that mention services. If the plugin's wording lost that word,
			// nothing would be left and the size check would fail.
			std::erase_if(written,
			              [](const auto& a_line) { return a_line.second.find("services") == std::string::npos; });
			a_reading.check("activation report: an unbound converter", written, {{activation_services}});
		}
		{
			SimEngine sim;
			ClipRecords records{sim, ReportLayout()};
			// The first conversion of a binding trigger raises the fault, so the report stops
			// right after binding_heading. What was written before it stays, the activation is
			// already done, and neither the final list nor the END line follows.
			sim.raiseIn(Hooks::Service::GetInternalEventId);
			auto written = activate(records);
			a_reading.check("activation report: a fault after activation", written,
			                {{start},
			                 {pre_heading},
			                 {trigger_payload},
			                 {trigger},
			                 {activating},
			                 {done_activating},
			                 {original_heading},
			                 {trigger},
			                 {binding_heading},
			                 {report_after_failed}});
		}
		{
			SimEngine sim;
			auto layout = ReportLayout();
			// 29 characters are more than the usual std::string implementations keep inside the
			// object, 15 or 22, so copying the prefix has to allocate memory.
			layout.prefix = "APrefixLongerThanAShortString";
			ClipRecords records{sim, layout};
			const auto written = Capture([&] {
				// Set right before the call, after the capture and the records have made their own
				// allocations; otherwise one of those would fail in place of the report's.
				tcmwd::check::test::fail_next_allocation();
				Hooks::LogHooks::BSSynchronizedClipGenerator_Activate(&records.generator, records.context);
			});
			// Lifted before the check, which builds strings itself.
			tcmwd::check::test::allow_allocations();
			a_reading.check("activation report: no room for the report", written, {{report_before_failed}});
		}
		// From here on there is no engine function to pass on to, which is the state the last
		// block reports.
		Hooks::LogHooks::savedActivate = 0;
		{
			SimEngine sim;
			ClipRecords records{sim, ReportLayout()};
			auto written = activate(records);
			std::erase_if(written, [](const auto& a_line) { return a_line.second.find("saved") == std::string::npos; });
			a_reading.check("activation report: no saved Activate", written, {{no_saved_activate}});
		}
	}

	// ---- the start

	void ReadStartLines(Reading& a_reading)
	{
		namespace start = SKSE::log::start;
		// Nine calls but eight lines expected: folder_notes with an empty list must write nothing.
		const auto written = Capture([] {
			start::version(TCMWD_PLUGIN_NAME, REL::Version{0, 2, 0, 0});
			start::folder_notes({"address library id 380738 is missing"});
			start::folder_notes({});
			start::interface_out_of_date();
			start::host_interfaces_failed("mutex lock failed");
			start::region_query_failed(0x57);
			start::allocation_refused(0x1E7);
			start::load_failed("bad allocation");
			start::load_failed("unknown failure");
		});
		a_reading.check("start-up", written,
		                {{version},
		                 {folder_fallback},
		                 {interface_out_of_date},
		                 {host_interfaces_failed},
		                 {virtual_query_failed},
		                 {virtual_alloc_failed},
		                 {load_failed},
		                 {load_failed}});
	}

	// ---- the fatal reports, each by the first line of its text

	void ReadFatalReports(Reading& a_reading)
	{
		namespace messages = REL::messages;
		// The paths only fill in the messages; this test opens neither of them.
		constexpr std::string_view file = "Data/SKSE/Plugins/version-1-5-97-0.bin";
		constexpr std::string_view vr_file = "Data/SKSE/Plugins/version-1-4-15-0.csv";
		// Each pair holds the message the plugin builds and the first line it must read as. The
		// expected texts are written out and not taken from the same functions, so a changed
		// wording fails here. The reason is optional in failed_to_load: with an empty one the
		// colon is dropped too.
		const std::pair<std::string, std::string> reports[] = {
		    {std::string{SKSE::messages::no_log_directory}, "Failed to find standard logging directory"},
		    {std::string{SKSE::messages::null_load_interface}, "interface is null"},
		    {std::string{SKSE::messages::zero_size_trampoline}, "cannot create a trampoline with a zero size"},
		    {std::string{SKSE::messages::no_trampoline}, "failed to create trampoline"},
		    {std::string{SKSE::messages::trampoline_full}, "Failed to handle allocation request"},
		    {std::string{SKSE::messages::out_of_reach}, "displacement is out of range"},
		    {messages::no_module_handle("SkyrimSE.exe"), "Failed to obtain module handle for: \"SkyrimSE.exe\"."},
		    {messages::no_file_version("SkyrimSE.exe"), "Failed to obtain file version info for: SkyrimSE.exe"},
		    {messages::failed_to_load("bad allocation"), "Failed to load the address library: bad allocation"},
		    {messages::failed_to_load({}), "Failed to load the address library"},
		    {std::string{messages::failed_to_open}, "failed to open address library file"},
		    {std::string{messages::version_mismatch}, "version mismatch"},
		    {std::string{messages::failed_to_create_mapping}, "failed to create shared mapping"},
		    {std::string{messages::unhandled_type}, "unhandled type"},
		    {messages::unsupported_format(3), "Unsupported address library format: 3"},
		    {messages::failed_to_locate(file),
		     "Failed to locate an appropriate address library with the path: Data/SKSE/Plugins/version-1-5-97-0.bin"},
		    {messages::missing_id(62112), "Failed to find the id within the address library: 62112"},
		    {messages::negative_name_length(file, -4), "Address library Data/SKSE/Plugins/version-1-5-97-0.bin is "
		                                               "damaged: its header gives a negative name length (-4)."},
		    {messages::negative_address_count(file, -1), "Address library Data/SKSE/Plugins/version-1-5-97-0.bin is "
		                                                 "damaged: its header gives a negative entry count (-1)."},
		    {messages::bad_pointer_size(file, 2, 0), "Address library Data/SKSE/Plugins/version-1-5-97-0.bin is "
		                                             "damaged: entry 2 is scaled by the pointer size, which is 0."},
		    {messages::vr_missing_file(vr_file),
		     "Required VR Address Library file Data/SKSE/Plugins/version-1-4-15-0.csv does not exist"},
		    {messages::vr_unreadable_file(vr_file), "VR Address Library file Data/SKSE/Plugins/version-1-4-15-0.csv "
		                                            "exists but cannot be opened. Please redownload."},
		    {messages::vr_too_many_rows("1.4.15.0", 3), "VR Address Library 1.4.15.0 tried to exceed 3 allocated "
		                                                "entries."},
		    {messages::vr_too_few_rows("1.4.15.0", 2, 3),
		     "VR Address Library 1.4.15.0 loaded only 2 entries but expected 3. Please redownload."},
		    {messages::vr_damaged(vr_file, {REL::VRTableStatus::bad_id, 4, "x"}),
		     "VR Address Library file Data/SKSE/Plugins/version-1-4-15-0.csv is damaged: the id \"x\" in row 4 is "
		     "not an unsigned decimal number of up to 64 bits. Please redownload."},
		};
		Written written;
		std::vector<Expected> expected;
		for (const auto& [message, text] : reports) {
			// Each report is captured by itself and appended together with one expectation, so the
			// two lists stay in step as long as a report is exactly one log entry, even when its
			// message has several lines.
			const auto line =
			    Capture([&] { SKSE::detail::write_report_line(message, std::source_location::current()); });
			written.insert(written.end(), line.begin(), line.end());
			expected.push_back({fatal, text});
		}
		a_reading.check("fatal reports", written, expected);
	}
} // namespace

TEST(PluginLines, EveryLineIsOfTheKindTheReaderGivesItAndEveryKindIsWritten)
{
	// One Reading collects the kinds over all six groups, and ReadInstallationLines fills
	// findings_met on the way, so the two loops below are meaningful only after every group has
	// run.
	Reading reading;
	ReadStartLines(reading);
	ReadFatalReports(reading);
	ReadInstallationLines(reading);
	ReadFixUpLines(reading);
	ReadAnnotationLines(reading);
	ReadActivationLines(reading);

	// Steps through the enum by its number, which needs the values from passed to kLastFinding to
	// have no gaps. A finding added within that range fails here until some arrangement produces
	// it.
	for (auto finding = Hooks::Finding::passed; finding <= Hooks::kLastFinding;
	     finding = static_cast<Hooks::Finding>(static_cast<int>(finding) + 1)) {
		EXPECT_TRUE(findings_met.contains(finding))
		    << "no arrangement of the game gives the look's finding " << static_cast<int>(finding);
	}
	// Goes by the reader's own table, so a new kind added there fails here until a scenario writes
	// such a line.
	for (const auto& info : tcmwd::check::line_kinds()) {
		// The reader's catch-all for a reason of another release: this one gives each its own line.
		if (info.kind == patch_missed) {
			continue;
		}
		EXPECT_TRUE(reading.met(info.kind))
		    << "no line the plugin writes is of the kind " << info.key << ": " << info.pattern;
	}
}

// The original triggers are written with time and event alone: an event whose name holds " with
// payload " is one event there, while a payload in the other lists is still read apart.
TEST(PluginLines, AnOriginalTriggerIsReadAsTimeAndEvent)
{
	SimEngine sim;
	auto layout = ReportLayout();
	// Appended at the end, so the ids of the names already in the layout keep their positions.
	layout.eventNames.push_back("Hit with payload x");
	const auto hit = static_cast<std::int32_t>(layout.eventNames.size() - 1);
	// The payload is given so that the test can show it does not reach the report: only the time
	// and the event are expected back.
	layout.originalTriggers = std::vector<ClipTriggerLayout>{{0.25f, hit, "unseen"}};
	ClipRecords records{sim, layout};
	Hooks::LogHooks::savedActivate = reinterpret_cast<std::uintptr_t>(&EngineActivate);
	const auto written =
	    Capture([&] { Hooks::LogHooks::BSSynchronizedClipGenerator_Activate(&records.generator, records.context); });
	Hooks::LogHooks::savedActivate = 0;
	std::string log;
	for (const auto& [level, message] : written) {
		// Puts the captured entries into the form of a log file, since summarise_log takes a whole
		// text. The same time and thread on each line keep them one unbroken report.
		log += "[2027-01-05 03:00:00.000] [" + level + "] [36] " + message + "\r\n";
	}
	const auto summary = tcmwd::check::summarise_log(log);
	ASSERT_EQ(summary.clips.size(), 1u) << log;
	ASSERT_EQ(summary.clips[0].activations.size(), 1u) << log;
	const auto& activation = summary.clips[0].activations[0].first;
	ASSERT_EQ(activation.original.size(), 1u) << log;
	EXPECT_EQ(activation.original[0].event, "Hit with payload x") << log;
	EXPECT_FALSE(activation.original[0].payload) << log;
	// The contrast to the original list: before the activation the payload hit is split from the
	// event NPCAttack, though both lists are read from the same log.
	ASSERT_FALSE(activation.pre.empty()) << log;
	EXPECT_EQ(activation.pre[0].event, "NPCAttack") << log;
	EXPECT_EQ(activation.pre[0].payload, "hit") << log;
}
