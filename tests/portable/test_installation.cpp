// The installation's checks and writes against a small memory map of a game: what it reports for
// each kind of place it finds, which patches it writes, and in what order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "FakeGame.h"
#include "Hooks/Installation.h"
#include "Hooks/LogHooks.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "LogCapture.h"

namespace
{
	namespace vm = REL::vm;
	using namespace tcmwd::test::fake;
	using tcmwd::test::FakeGame;

	struct Installed
	{
		std::vector<std::string> lines;
		std::vector<std::string> effects;
		std::uint64_t savedCallA;
		std::uint64_t savedCallB;
		std::uint64_t savedActivate;
	};

	Installed install(FakeGame& a_game)
	{
		Hooks::SynchronizedClipHooks::savedCallA = 0;
		Hooks::SynchronizedClipHooks::savedCallB = 0;
		Hooks::LogHooks::savedActivate = 0;
		tcmwd::test::LogCapture log;
		Hooks::InstallPatches(a_game);
		EXPECT_EQ(a_game.unsafeReads, std::vector<std::uintptr_t>{}) << "read without a query showing it readable";
		return {log.lines(), a_game.effects, Hooks::SynchronizedClipHooks::savedCallA,
		        Hooks::SynchronizedClipHooks::savedCallB, Hooks::LogHooks::savedActivate};
	}

	const std::string annotations_call =
	    fmt::format("call 0x{:X} -> AnnotationsToTriggers (saved A 0x0, B 0x0)", annotations_site);
	const std::string call_a =
	    fmt::format("call 0x{:X} -> HookedCallA (saved A 0x{:X}, B 0x0)", call_a_site, engine_target);
	const std::string call_b =
	    fmt::format("call 0x{:X} -> HookedCallB (saved A 0x{:X}, B 0x{:X})", call_b_site, engine_target, engine_target);
	const std::string nops = fmt::format("bytes 0x{:X}: 9090909090", nop_site);
	const std::string entry =
	    fmt::format("bytes 0x{:X}: Activate hook (saved 0x{:X})", activate_entry, engine_activate);

	std::vector<std::string> all_writes()
	{
		return {"reserve", annotations_call, "reserve", call_a, "reserve", call_b, nops, entry};
	}

	std::vector<std::string> without(std::vector<std::string> a_effects, const std::vector<std::string>& a_gone)
	{
		for (const auto& gone : a_gone) {
			const auto found = std::find(a_effects.begin(), a_effects.end(), gone);
			if (found == a_effects.end()) {
				ADD_FAILURE() << "no effect " << gone;
				continue;
			}
			// A call patch's reservation goes with it.
			if (found != a_effects.begin() && gone.starts_with("call") && *(found - 1) == "reserve") {
				a_effects.erase(found - 1, found + 1);
			} else {
				a_effects.erase(found);
			}
		}
		return a_effects;
	}

	// A rel32 branch's bytes as the error line shows them.
	std::string branch_text(std::uint8_t a_opcode, std::uintptr_t a_at, std::uintptr_t a_target)
	{
		const auto rel32 = static_cast<std::uint32_t>(a_target - (a_at + 5));
		return fmt::format("{:02X} {:02X} {:02X} {:02X} {:02X}", a_opcode, rel32 & 0xFF, (rel32 >> 8) & 0xFF,
		                   (rel32 >> 16) & 0xFF, rel32 >> 24);
	}

	std::string nops_left()
	{
		return fmt::format("[error] patch 4 (no-operations) at {} was not written: it lies in the function of patch "
		                   "2, which is not written either",
		                   game(nop_site));
	}

	constexpr const char* hooking = "[info] Hooking...";
	constexpr const char* success = "[info] ...success";
	const std::string differs = "this game version's code differs from what the plugin was made for";
} // namespace

TEST(Installation, WritesEveryPatchInOrderWithEachSavedTargetInPlaceFirst)
{
	FakeGame fake;
	const auto installed = install(fake);
	EXPECT_EQ(installed.lines, (std::vector<std::string>{hooking, success}));
	EXPECT_EQ(installed.effects, all_writes());
	EXPECT_EQ(installed.savedCallA, engine_target);
	EXPECT_EQ(installed.savedCallB, engine_target);
	EXPECT_EQ(installed.savedActivate, engine_activate);
}

TEST(Installation, CodePagesMarkedExecuteWriteCopyAreStillPatched)
{
	FakeGame fake;
	fake.protect(game_code, vm::protect_execute_writecopy);
	const auto installed = install(fake);
	EXPECT_EQ(installed.lines, (std::vector<std::string>{hooking, success}));
	EXPECT_EQ(installed.effects, all_writes());
}

// One place at a time is not what the plugin expects; every line is logged before the first write.
TEST(Installation, PlaceThatIsNotAsExpectedIsNamedAndLeftAlone)
{
	struct Case
	{
		const char* what;
		std::function<void(FakeGame&)> arrange;
		std::vector<std::string> lines; // between "Hooking..." and the verdict
		std::vector<std::string> unwritten;
	};
	const auto not_call = [&](int a_patch, const char* a_what, std::uintptr_t a_site, const char* a_found) {
		return fmt::format("[error] patch {} ({}) at {} was not written: the game's code there is not the expected "
		                   "call (found {}); {}",
		                   a_patch, a_what, game(a_site), a_found, differs);
	};
	const auto nops_follow = fmt::format("[error] patch 4 (no-operations) at {} was not written: it lies in the "
	                                     "function of patch 2, which is not written either",
	                                     game(nop_site));
	const auto no_code = [&](int a_patch, const char* a_what, std::uintptr_t a_site, const std::string& a_target) {
		return fmt::format("[error] patch {} ({}) at {} was not written: the call there leads to {}, memory that "
		                   "holds no code; {}",
		                   a_patch, a_what, game(a_site), a_target, differs);
	};
	const auto long_held = [&](const char* a_found) {
		return fmt::format("[error] patch 4 (no-operations) at {} was not written: OtherPlugin.dll+0x1A2B0 holds it "
		                   "with a jump of more than five bytes (found {}); the no-operations would cut it in two",
		                   game(nop_site), a_found);
	};
	const auto long_unknown = [&](std::uintptr_t a_site, const char* a_found) {
		return fmt::format("[error] patch 4 (no-operations) at {} was not written: an instruction of more than five "
		                   "bytes begins there (found {}); the no-operations would cut it in two",
		                   game(a_site), a_found);
	};
	const Case cases[] = {
	    {"code moved: site 2 is inside another instruction",
	     [](FakeGame& f) {
		     f.put(call_a_site, {0x48, 0x8B, 0x05, 0x12, 0x34});
	     },
	     {not_call(2, "call to HookedCallA", call_a_site, "48 8B 05 12 34"), nops_follow},
	     {call_a, nops}},
	    {"a call whose target is not executable",
	     [](FakeGame& f) { f.put_call(call_b_site, 0xE8, class_table); },
	     {no_code(3, "call to HookedCallB", call_b_site, game(class_table))},
	     {call_b}},
	    {"a call into free memory",
	     [](FakeGame& f) { f.put_call(annotations_site, 0xE8, 0x1'3000'0000); },
	     {no_code(1, "call to AnnotationsToTriggers", annotations_site, "memory of no module at 0x0000000130000000")},
	     {annotations_call}},
	    {"another plugin holds the no-operation site with FF 25 through the slot behind it",
	     [](FakeGame& f) {
		     f.put(nop_site, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00});
		     f.put_pointer(nop_site + 6, other_hook);
	     },
	     {long_held("FF 25 00 00 00 00")},
	     {nops}},
	    {"another plugin holds the no-operation site with mov rax, jmp rax",
	     [](FakeGame& f) {
		     f.put(nop_site, {0x48, 0xB8, 0xB0, 0xA2, 0x01, 0x50, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xE0});
	     },
	     {long_held("48 B8 B0 A2 01 50 01 00 00 00 FF E0")},
	     {nops}},
	    {"an FF 25 at the no-operation site whose slot cannot be read is still a jump of six bytes",
	     [](FakeGame& f) {
		     f.put(nop_site, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x10});
	     },
	     {long_unknown(nop_site, "FF 25 00 00 00 10")},
	     {nops}},
	    {"a 48 B8 at the no-operation site whose last bytes cannot be read",
	     [](FakeGame& f) {
		     // The site's bytes are the last eight of a page, a guard page after them.
		     f.placed[Hooks::kNopPatch].offset = 0xFF8;
		     f.regions.insert(f.regions.begin(), {call_a_function + 0x1000, 0x1000, vm::state_commit,
		                                          vm::protect_execute_read | vm::protect_guard});
		     f.put(call_a_function + 0xFF8, {0x48, 0xB8, 0xB0, 0xA2, 0x01, 0x50, 0x01, 0x00});
	     },
	     {long_unknown(call_a_function + 0xFF8, "48 B8 B0 A2 01 50 01 00")},
	     {nops}},
	    {"a jump that stays in the game is not another plugin's",
	     [](FakeGame& f) { f.put_call(call_b_site, 0xE9, engine_target); },
	     {not_call(3, "call to HookedCallB", call_b_site, branch_text(0xE9, call_b_site, engine_target).c_str())},
	     {call_b}},
	    {"another plugin holds site 3 with E9",
	     [](FakeGame& f) { f.put_call(call_b_site, 0xE9, other_hook); },
	     {fmt::format("[error] patch 3 (call to HookedCallB) at {} was not written: OtherPlugin.dll+0x1A2B0 already "
	                  "holds it with a jump; the two plugins cannot share it",
	                  game(call_b_site))},
	     {call_b}},
	    {"another plugin holds site 2 with FF 25 through a slot of its own",
	     [](FakeGame& f) {
		     f.put(call_a_site, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00});
		     f.put_pointer(call_a_site + 6, other_hook);
	     },
	     {fmt::format("[error] patch 2 (call to HookedCallA) at {} was not written: OtherPlugin.dll+0x1A2B0 already "
	                  "holds it with a jump; the two plugins cannot share it",
	                  game(call_a_site)),
	      nops_follow},
	     {call_a, nops}},
	    {"another plugin holds site 1 with mov rax, jmp rax into a stub of no module",
	     [](FakeGame& f) {
		     f.put(annotations_site, {0x48, 0xB8, 0x00, 0x00, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xE0});
		     f.put(loose_block, {0x90});
	     },
	     {fmt::format("[error] patch 1 (call to AnnotationsToTriggers) at {} was not written: memory of no module at "
	                  "0x0000000148000000 already holds it with a jump; the two plugins cannot share it",
	                  game(annotations_site))},
	     {annotations_call}},
	    {"an FF 25 whose slot cannot be read is not taken for a jump",
	     [](FakeGame& f) {
		     f.put(call_b_site, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x10});
	     },
	     {not_call(3, "call to HookedCallB", call_b_site, "FF 25 00 00 00")},
	     {call_b}},
	    {"the site cannot be read",
	     [](FakeGame& f) { f.move(Hooks::kCallBPatch.location, 0x3'0000'0000); },
	     {"[error] patch 3 (call to HookedCallB) at memory of no module at 0x000000030000005E was not written: its "
	      "bytes cannot be read"},
	     {call_b}},
	    {"a site whose last bytes lie in a guard page",
	     [](FakeGame& f) {
		     f.placed[Hooks::kCallBPatch].offset = 0xFFE;
		     f.regions.insert(f.regions.begin(), {call_b_function + 0x1000, 0x1000, vm::state_commit,
		                                          vm::protect_execute_read | vm::protect_guard});
	     },
	     {fmt::format("[error] patch 3 (call to HookedCallB) at {} was not written: its bytes cannot be read",
	                  game(call_b_function + 0xFFE))},
	     {call_b}},
	    {"a site whose last bytes lie in free memory",
	     [](FakeGame& f) {
		     f.move(Hooks::kCallBPatch.location, loose_block);
		     f.placed[Hooks::kCallBPatch].offset = 0xFFE;
		     f.put_call(loose_block + 0xFFE, 0xE8, engine_target);
	     },
	     {"[error] patch 3 (call to HookedCallB) at memory of no module at 0x0000000148000FFE was not written: its "
	      "bytes cannot be read"},
	     {call_b}},
	    {"a guard page at the site",
	     [](FakeGame& f) {
		     f.regions.insert(f.regions.begin(), {call_b_site & ~0xFFFull, 0x1000, vm::state_commit,
		                                          vm::protect_execute_read | vm::protect_guard});
	     },
	     {fmt::format("[error] patch 3 (call to HookedCallB) at {} was not written: its bytes cannot be read",
	                  game(call_b_site))},
	     {call_b}},
	    {"entry 4 of 0",
	     [](FakeGame& f) { f.put_pointer(activate_entry, 0); },
	     {fmt::format("[error] patch 5 (Activate entry) at {} was not written: the entry is empty; this game "
	                  "version's class table differs from what the plugin was made for",
	                  game(activate_entry))},
	     {entry}},
	    {"entry 4 leads to data",
	     [](FakeGame& f) { f.put_pointer(activate_entry, class_table); },
	     {fmt::format("[error] patch 5 (Activate entry) at {} was not written: the entry leads to {}, which is not "
	                  "executable code; this game version's class table differs from what the plugin was made for",
	                  game(activate_entry), game(class_table))},
	     {entry}},
	    {"a function at address 0",
	     [](FakeGame& f) { f.move(Hooks::kCallAPatch.location, 0); },
	     {"[error] patch 2 (call to HookedCallA) was not written: its engine location resolves to address 0",
	      "[error] patch 4 (no-operations) was not written: its engine location resolves to address 0"},
	     {call_a, nops}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		FakeGame fake;
		c.arrange(fake);
		const auto installed = install(fake);
		auto expected = c.lines;
		expected.insert(expected.begin(), hooking);
		expected.push_back(fmt::format("[error] {} of 5 patches were not written", c.unwritten.size()));
		EXPECT_EQ(installed.lines, expected);
		auto writes = without(all_writes(), c.unwritten);
		if (std::find(c.unwritten.begin(), c.unwritten.end(), call_a) != c.unwritten.end()) {
			// Call B's record of what was saved no longer shows call A's target.
			std::replace(writes.begin(), writes.end(), call_b,
			             fmt::format("call 0x{:X} -> HookedCallB (saved A 0x0, B 0x{:X})", call_b_site, engine_target));
		}
		EXPECT_EQ(installed.effects, writes);
	}
}

// Another plugin's hook that this one takes over in turn or replaces: named, and the patch written.
TEST(Installation, OtherPluginsHookOnAPlaceIsNamed)
{
	constexpr std::uintptr_t stub = loose_block + 0x40;
	struct Case
	{
		const char* what;
		std::function<void(FakeGame&)> arrange;
		std::vector<std::string> lines;
		std::uint64_t savedCallA;
		std::uint64_t savedActivate;
	};
	const Case cases[] = {
	    {"call 2 through a stub of no module",
	     [=](FakeGame& f) {
		     f.put_call(call_a_site, 0xE8, stub);
		     f.put(stub, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00});
		     f.put_pointer(stub + 6, other_hook);
	     },
	     {fmt::format(
	         "[info] patch 2: the call at {} already leads to OtherPlugin.dll+0x1A2B0; HookedCallA calls it in "
	         "turn",
	         game(call_a_site))},
	     stub,
	     engine_activate},
	    {"call 2 straight into the other plugin",
	     [](FakeGame& f) { f.put_call(call_a_site, 0xE8, other_base + 0x2200); },
	     {fmt::format("[info] patch 2: the call at {} already leads to OtherPlugin.dll+0x2200; HookedCallA calls it in "
	                  "turn",
	                  game(call_a_site))},
	     other_base + 0x2200,
	     engine_activate},
	    {"call 1 and the no-operations",
	     [](FakeGame& f) {
		     f.put_call(annotations_site, 0xE8, other_base + 0x2200);
		     f.put_call(nop_site, 0xE9, other_base + 0x3300);
	     },
	     {fmt::format("[warning] patch 1: the call at {} led to OtherPlugin.dll+0x2200; that plugin's hook there no "
	                  "longer runs",
	                  game(annotations_site)),
	      fmt::format("[warning] patch 4: the jump at {} led to OtherPlugin.dll+0x3300; that plugin's hook there no "
	                  "longer runs",
	                  game(nop_site))},
	     engine_target,
	     engine_activate},
	    {"entry 4",
	     [](FakeGame& f) { f.put_pointer(activate_entry, other_base + 0x4400); },
	     {fmt::format("[info] patch 5: the entry at {} already leads to OtherPlugin.dll+0x4400; "
	                  "BSSynchronizedClipGenerator_Activate calls it in turn",
	                  game(activate_entry))},
	     engine_target,
	     other_base + 0x4400},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		FakeGame fake;
		c.arrange(fake);
		const auto installed = install(fake);
		auto expected = c.lines;
		expected.insert(expected.begin(), hooking);
		expected.push_back(success);
		EXPECT_EQ(installed.lines, expected);
		EXPECT_EQ(installed.savedCallA, c.savedCallA);
		EXPECT_EQ(installed.savedActivate, c.savedActivate);
		EXPECT_EQ(installed.effects.size(), all_writes().size());
	}
}

// Call A that passed its look but could not be written leaves its function whole: no no-operations
// either, and no line that says its hook calls another plugin's in turn.
TEST(Installation, NoOperationsGoInOnlyWithTheCallOfTheirFunction)
{
	FakeGame fake;
	fake.put_call(call_a_site, 0xE8, other_base + 0x2200);
	fake.locked = {call_a_site};
	const auto installed = install(fake);
	EXPECT_EQ(installed.lines,
	          (std::vector<std::string>{
	              hooking,
	              fmt::format("[error] patch 2 (call to HookedCallA) at {} was not written: its page protection could "
	                          "not be raised",
	                          game(call_a_site)),
	              nops_left(), "[error] 2 of 5 patches were not written"}));
	// Call A's write was tried and, with its site unchanged, the saved target is what it still reaches.
	const auto tried =
	    fmt::format("call 0x{:X} -> HookedCallA (saved A 0x{:X}, B 0x0)", call_a_site, other_base + 0x2200);
	const auto callB = fmt::format("call 0x{:X} -> HookedCallB (saved A 0x{:X}, B 0x{:X})", call_b_site,
	                               other_base + 0x2200, engine_target);
	EXPECT_EQ(installed.effects,
	          (std::vector<std::string>{"reserve", annotations_call, "reserve", tried, "reserve", callB, entry}));
}

// A hook of another plugin is named only once the patch over it went in.
TEST(Installation, OtherPluginsHookIsNotNamedWhenTheWriteFails)
{
	FakeGame fake;
	fake.put_call(annotations_site, 0xE8, other_base + 0x2200);
	fake.put_pointer(activate_entry, other_base + 0x4400);
	fake.locked = {annotations_site, activate_entry};
	const auto installed = install(fake);
	EXPECT_EQ(installed.lines,
	          (std::vector<std::string>{
	              hooking,
	              fmt::format("[error] patch 1 (call to AnnotationsToTriggers) at {} was not written: its page "
	                          "protection could not be raised",
	                          game(annotations_site)),
	              fmt::format("[error] patch 5 (Activate entry) at {} was not written: its page protection could not "
	                          "be raised",
	                          game(activate_entry)),
	              "[error] 2 of 5 patches were not written"}));
}

TEST(Installation, WriteThatCannotTakePlaceCostsItsPatchAndTheSuccessLine)
{
	FakeGame fake;
	fake.locked = {call_b_site, activate_entry};
	const auto installed = install(fake);
	EXPECT_EQ(installed.lines,
	          (std::vector<std::string>{
	              hooking,
	              fmt::format("[error] patch 3 (call to HookedCallB) at {} was not written: its page protection could "
	                          "not be raised",
	                          game(call_b_site)),
	              fmt::format("[error] patch 5 (Activate entry) at {} was not written: its page protection could not "
	                          "be raised",
	                          game(activate_entry)),
	              "[error] 2 of 5 patches were not written"}));
	// The saved targets are what the unchanged places still lead to.
	EXPECT_EQ(installed.savedCallB, engine_target);
	EXPECT_EQ(installed.savedActivate, engine_activate);
}

TEST(Installation, NoTrampolineBlockCostsEachCallPatch)
{
	FakeGame fake;
	fake.blocks = false;
	const auto installed = install(fake);
	const auto none = [](int a_patch, const char* a_what, std::uintptr_t a_site) {
		return fmt::format("[error] patch {} ({}) at {} was not written: no trampoline block", a_patch, a_what,
		                   game(a_site));
	};
	EXPECT_EQ(installed.lines,
	          (std::vector<std::string>{hooking, none(1, "call to AnnotationsToTriggers", annotations_site),
	                                    none(2, "call to HookedCallA", call_a_site),
	                                    none(3, "call to HookedCallB", call_b_site), nops_left(),
	                                    "[error] 4 of 5 patches were not written"}));
	EXPECT_EQ(installed.effects, (std::vector<std::string>{"reserve", "reserve", "reserve", entry}));
	EXPECT_EQ(installed.savedCallA, 0u);
}

// The look alone: what it found per patch, with nothing written and nothing logged, so that a
// caller with no log of its own (the checker) can give its own words.
TEST(PatchFindings, LookSaysPerPatchWhatItFoundAndWritesAndLogsNothing)
{
	FakeGame fake;
	fake.put_call(call_a_site, 0xE8, other_base + 0x2200);
	fake.put_call(call_b_site, 0xE9, other_hook);
	fake.put(annotations_site, {0x48, 0x8B, 0x05, 0x12, 0x34});
	fake.put_pointer(activate_entry, class_table);
	tcmwd::test::LogCapture log;
	const auto findings = Hooks::CheckPatches(fake);
	EXPECT_EQ(log.lines(), std::vector<std::string>{});
	EXPECT_EQ(fake.effects, std::vector<std::string>{});
	EXPECT_EQ(fake.unsafeReads, std::vector<std::uintptr_t>{});

	struct Case
	{
		Hooks::Finding finding;
		std::uintptr_t address;
		std::uint64_t previous;
		std::optional<std::uint64_t> holder;
		Hooks::Holding holding;
	};
	const Case expected[] = {
	    {Hooks::Finding::not_expected, annotations_site, 0, std::nullopt, Hooks::Holding::none},
	    {Hooks::Finding::passed, call_a_site, other_base + 0x2200, other_base + 0x2200, Hooks::Holding::call},
	    {Hooks::Finding::held_by_jump, call_b_site, other_hook, other_hook, Hooks::Holding::jump},
	    {Hooks::Finding::passed, nop_site, 0, std::nullopt, Hooks::Holding::none},
	    {Hooks::Finding::entry_not_code, activate_entry, class_table, std::nullopt, Hooks::Holding::none},
	};
	ASSERT_EQ(findings.size(), std::size(expected));
	for (std::size_t i = 0; i < findings.size(); ++i) {
		SCOPED_TRACE(i);
		const auto& found = findings[i];
		EXPECT_EQ(found.patch.number, Hooks::kPatches[i].number);
		EXPECT_EQ(found.finding, expected[i].finding);
		EXPECT_EQ(found.address, expected[i].address);
		EXPECT_EQ(found.previous, expected[i].previous);
		EXPECT_EQ(found.holder, expected[i].holder);
		EXPECT_EQ(found.holding, expected[i].holding);
	}
	EXPECT_EQ(std::vector<std::uint8_t>(findings[0].found().begin(), findings[0].found().begin() + 5),
	          (std::vector<std::uint8_t>{0x48, 0x8B, 0x05, 0x12, 0x34}));
	EXPECT_EQ(findings[4].byteCount, sizeof(std::uint64_t));
	EXPECT_EQ(Hooks::PlaceName(fake, other_hook), "OtherPlugin.dll+0x1A2B0");
	EXPECT_EQ(Hooks::PlaceName(fake, loose_block), "memory of no module at 0x0000000148000000");
}

// The table of the patches, written out by hand: a changed id, offset or hook shows here first.
TEST(Patches, EachRowHoldsWhereItsPatchGoesAndWhatItLeadsTo)
{
	struct Row
	{
		int number;
		std::string_view what;
		std::uint64_t se;
		std::uint64_t ae;
		std::uint64_t vrOffset;
		std::uint64_t offset;
		Hooks::PatchKind kind;
		std::string_view hook;
		std::uintptr_t hookAddress;
		const std::uint64_t* saved;
		Hooks::PatchLoss lost;
	};
	const auto address = [](auto* a_function) { return reinterpret_cast<std::uintptr_t>(a_function); };
	using namespace Hooks::SynchronizedClipHooks;
	const Row rows[] = {
	    {1, "call to AnnotationsToTriggers", 62391, 63332, 0xB18B40, 0x104, Hooks::PatchKind::call,
	     "AnnotationsToTriggers", address(&AnnotationsToTriggers), nullptr, Hooks::PatchLoss::annotations},
	    {2, "call to HookedCallA", 62112, 63048, 0xB0CD30, 0x14C, Hooks::PatchKind::call, "HookedCallA",
	     address(&HookedCallA), &savedCallA, Hooks::PatchLoss::repair},
	    {3, "call to HookedCallB", 62114, 63050, 0xB0D0B0, 0x5E, Hooks::PatchKind::call, "HookedCallB",
	     address(&HookedCallB), &savedCallB, Hooks::PatchLoss::repair},
	    // The function of patch 2, 0xFD bytes ahead of its call.
	    {4, "no-operations", 62112, 63048, 0xB0CD30, 0x4F, Hooks::PatchKind::nops, "", 0, nullptr,
	     Hooks::PatchLoss::repair},
	    // Entry 4 of the table.
	    {5, "Activate entry", 281992, 232610, 0x17C4F88, 0x20, Hooks::PatchKind::entry,
	     "BSSynchronizedClipGenerator_Activate", address(&Hooks::LogHooks::BSSynchronizedClipGenerator_Activate),
	     &Hooks::LogHooks::savedActivate, Hooks::PatchLoss::activation_report},
	};
	ASSERT_EQ(Hooks::kPatches.size(), std::size(rows));
	for (std::size_t i = 0; i < std::size(rows); ++i) {
		const auto& patch = Hooks::kPatches[i];
		const auto& row = rows[i];
		SCOPED_TRACE(row.what);
		EXPECT_EQ(patch.number, row.number);
		EXPECT_EQ(patch.what, row.what);
		EXPECT_EQ(patch.location.se, row.se);
		EXPECT_EQ(patch.location.ae, row.ae);
		EXPECT_EQ(patch.location.vr, 0u); // under VR at the fixed offset, never through the table
		EXPECT_EQ(patch.location.vrOffset, row.vrOffset);
		EXPECT_EQ(patch.location.use, Hooks::IdUse::installation);
		EXPECT_EQ(patch.offset, row.offset);
		EXPECT_EQ(patch.kind, row.kind);
		EXPECT_EQ(patch.hook.name, row.hook);
		EXPECT_EQ(patch.hook.address ? patch.hook.address() : 0, row.hookAddress);
		EXPECT_EQ(patch.saved, row.saved);
		EXPECT_EQ(patch.callsPrevious(), row.saved != nullptr);
		EXPECT_EQ(patch.lost, row.lost);
	}
	EXPECT_EQ(Hooks::kNopFunctionPatch.number, 2);
	EXPECT_EQ(std::vector<std::uint8_t>(Hooks::kNops.begin(), Hooks::kNops.end()),
	          (std::vector<std::uint8_t>{0x90, 0x90, 0x90, 0x90, 0x90}));
}

// The one function that fills the places: each row's location found once, its offset beside it.
TEST(Patches, PlacesAreEachRowsLocationPlusItsOffset)
{
	std::vector<std::uint64_t> asked;
	const auto places = Hooks::PlacesOf([&](const Hooks::PluginId& a_location) {
		asked.push_back(a_location.se);
		return a_location.se * 0x10;
	});
	EXPECT_EQ(asked, (std::vector<std::uint64_t>{62391, 62112, 62114, 281992}));
	for (const auto& patch : Hooks::kPatches) {
		SCOPED_TRACE(patch.what);
		EXPECT_EQ(places[patch].location, patch.location.se * 0x10);
		EXPECT_EQ(places[patch].address(), patch.location.se * 0x10 + patch.offset);
	}
}
