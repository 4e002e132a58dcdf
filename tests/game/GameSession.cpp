/*
 * Plays a whole plugin session against the simulated engine and reports it as named values.
 * run_session turns a Session into command-line flags, and the game_session scene reads them back.
 * The scene places the engine, lets another plugin take its places, records the bytes and
 * protections, loads the plugin, reports what changed, and then drives the engine on one thread or
 * many. That order matters, since each report compares with the state recorded before the plugin
 * came. The functions at the end build the log lines expected of such a run, so they depend on the
 * clip defined here.
 */
#include "GameSession.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "GameEngine.h"
#include "GameFolder.h"
#include "Host.h"
#include "SimClipRecords.h"
#include "TestData.h"
#include "other_plugin/OtherPlugin.h"

namespace tcmwd::game
{
	namespace
	{
		// The values are the positions in eventNames below, so the two lists must keep the same
		// order. They are the internal ids the triggers carry.
		enum Name : std::int32_t
		{
			NPCAttack,
			Attack,
			NPCJump,
			Jump,
		};
		// The external ids lie outside the internal range 0 to 3, so one taken for the other shows
		// up in the results.
		constexpr std::uint32_t attack_external = 10;
		constexpr std::uint32_t jump_external = 11;
		// Six bytes of jump instruction, then the eight-byte destination, which is read at stub +
		// 6.
		constexpr std::size_t stub_size = 14;
		constexpr std::uint64_t host_pool_size = 0x1000;

		// Set once by the session, before the engine runs: the annotations without payload texts.
		bool plain_annotations = false;
		// The character's project lacks Jump, and two triggers name no event: each fix-up fails on three.
		bool faulty_triggers = false;

		// The one clip that all drives use. A name reaches its unprefixed event in two steps:
		// Attack has external id 10, which maps to internal id 1. Fixing up the two regular
		// triggers therefore turns ids 0 and 2 into 1 and 3. The expected log lines at the end of
		// the file spell out these names, times and payloads and must change with them.
		sim::ClipRecordsLayout synchronized_clip()
		{
			sim::ClipRecordsLayout layout;
			layout.eventNames = {"NPCAttack", "Attack", "NPCJump", "Jump"};
			layout.externalIds = {{"Attack", attack_external}};
			// Leaving out only the external id makes the lookup of Jump fail at its first step;
			// the internal mapping below stays complete.
			if (!faulty_triggers) {
				layout.externalIds.emplace_back("Jump", jump_external);
			}
			layout.internalIds = {{attack_external, Attack}, {jump_external, Jump}};
			layout.clipName = "Sync_Clip";
			layout.triggers = std::vector<sim::ClipTriggerLayout>{{0.5f, NPCAttack, "hit"}, {1.0f, NPCJump}};
			if (faulty_triggers) {
				// Both ids fall outside the four event names, one below the range and one above
				// it.
				layout.triggers->push_back({1.25f, -1});
				layout.triggers->push_back({1.5f, 9});
			}
			layout.originalTriggers = std::vector<sim::ClipTriggerLayout>{{0.25f, Attack}};
			// Three cases: a prefixed name, with a payload after the dot unless plain; a prefixed
			// name that is not among the event names; and a known name without the prefix. The
			// expected log has a binding trigger for the first alone.
			layout.annotationTracks = {
			    {{0.5f, plain_annotations ? "NPCAttack" : "NPCAttack.heavy"}, {0.75f, "NPCIdle"}, {1.0f, "Jump"}}};
			return layout;
		}

		// The fourth arguments of the two calls the engine makes by itself, told apart in its records.
		constexpr std::uint64_t fourth_a = 0xA4A4A4A4A4A4A4A4;
		constexpr std::uint64_t fourth_b = 0xB4B4B4B4B4B4B4B4;
		constexpr const char* engine_prefix = "NPC";

		struct CallPatch
		{
			const char* name;
			EngineFunction function;
		};
		constexpr CallPatch call_patches[] = {
		    {"annotations", EngineFunction::Annotations},
		    {"call_a", EngineFunction::CallA},
		    {"call_b", EngineFunction::CallB},
		};

		// A loaded module is one allocation whose base is its handle, so any address in it gives
		// that base. A null module must be ruled out first, or memory with no allocation base
		// could match it.
		bool in_module(std::uintptr_t a_address, HMODULE a_module)
		{
			MEMORY_BASIC_INFORMATION region{};
			return a_module && ::VirtualQuery(reinterpret_cast<const void*>(a_address), &region, sizeof(region)) != 0 &&
			       region.AllocationBase == a_module;
		}

		// OtherPlugin.dll, when the session loads it.
		HMODULE g_otherPlugin = nullptr;

		// The first match wins. The engine's Activate is itself a function of the executable, so
		// it has to be tested before the executable as a whole, or it would be reported as plain
		// game code. An address that fits nowhere is given as a hexadecimal number.
		std::string what_lies_at(std::uintptr_t a_address, HMODULE a_plugin)
		{
			if (in_module(a_address, a_plugin)) {
				return "plugin code";
			}
			if (in_module(a_address, g_otherPlugin)) {
				return "other plugin code";
			}
			if (a_address == GameEngine::engine_activate()) {
				return "engine Activate";
			}
			if (in_module(a_address, ::GetModuleHandleW(nullptr))) {
				return "game code";
			}
			return fmt::format("0x{:X}", a_address);
		}

		// The places OtherPlugin.dll can take, by the name a session gives them.
		struct OtherPlace
		{
			const char* name;
			other::Hook hook;
		};
		constexpr OtherPlace other_places[] = {
		    {"annotations", other::hook_annotations},
		    {"call_a", other::hook_call_a},
		    {"call_b", other::hook_call_b},
		    {"nops", other::hook_nop_site},
		};

		// The result refers to an element of the constant table, so it stays valid. An unknown
		// name throws, which keeps a misspelt place from passing as one that was never taken.
		const OtherPlace& other_place(const std::string& a_name)
		{
			for (const auto& place : other_places) {
				if (a_name == place.name) {
					return place;
				}
			}
			throw std::invalid_argument("OtherPlugin.dll takes no place called " + a_name);
		}

		// Adds the site's offset to the address of its function; the no-operation site belongs to
		// function A. The function must be placed, because function() gives 0 otherwise and the
		// sum would be the bare offset.
		std::uintptr_t other_place_address(const GameEngine& a_engine, other::Hook a_hook)
		{
			switch (a_hook) {
			case other::hook_annotations:
				return a_engine.function(EngineFunction::Annotations) +
				       GameEngine::call_site(EngineFunction::Annotations);
			case other::hook_call_a:
				return a_engine.function(EngineFunction::CallA) + GameEngine::call_site(EngineFunction::CallA);
			case other::hook_call_b:
				return a_engine.function(EngineFunction::CallB) + GameEngine::call_site(EngineFunction::CallB);
			case other::hook_nop_site:
				return a_engine.function(EngineFunction::CallA) + GameEngine::nop_site();
			case other::hook_count:
				break;
			}
			throw std::logic_error("no such place");
		}

		// OtherPlugin.dll must be loaded already. F has to match the export's real signature, as
		// the cast checks nothing; a missing export throws.
		template <class F> F other_entry(const char* a_name)
		{
			auto* const entry = reinterpret_cast<void*>(::GetProcAddress(g_otherPlugin, a_name));
			if (!entry) {
				throw std::runtime_error(fmt::format("OtherPlugin.dll exports no {}", a_name));
			}
			return reinterpret_cast<F>(entry);
		}

		// An address of OtherPlugin.dll as the plugin's lines name it.
		std::string other_name(const void* a_address)
		{
			// With the module at 0x180000000, an address of 0x180001230 becomes the file name
			// followed by +0x1230. The offset does not depend on where the module was loaded.
			const auto base = reinterpret_cast<std::uintptr_t>(g_otherPlugin);
			return fmt::format("{}+0x{:X}", TCMWD_OTHER_PLUGIN_DLL, reinterpret_cast<std::uintptr_t>(a_address) - base);
		}

		// Loads OtherPlugin.dll and lets it take each place, with a call or a jump, before the plugin comes.
		void take_places(const GameEngine& a_engine, const std::vector<std::string>& a_calls,
		                 const std::vector<std::string>& a_jumps, int a_longJump)
		{
			// With nothing to take, the library is not loaded and g_otherPlugin stays null, which
			// is how say_other_hooks knows to report nothing.
			if (a_calls.empty() && a_jumps.empty() && a_longJump == 0) {
				return;
			}
			// It lies beside the variants' folders.
			const auto path = variant_exe("se-1.5.97.0").parent_path().parent_path() / TCMWD_OTHER_PLUGIN_DLL;
			// Stays loaded for the rest of the process: the places it takes lead into its code,
			// and later lines are worked out from its base.
			g_otherPlugin = ::LoadLibraryW(path.c_str());
			if (!g_otherPlugin) {
				throw std::runtime_error(fmt::format("OtherPlugin.dll did not load: {}", ::GetLastError()));
			}
			const auto code = other_entry<other::CodeFunction>("hook_code");
			const auto thunk = other_entry<other::CodeFunction>("thunk_code");
			// Each round pairs the places with the export that takes them and the word for the
			// report. A call to call_a is reported as other.call_a.hook with the hook's address, a
			// jump as other.call_a.thunk with the thunk's. All calls are made before the first
			// jump.
			for (const auto& [names, entry, key] :
			     {std::tuple{&a_calls, "take_with_call", "hook"}, std::tuple{&a_jumps, "take_with_jump", "thunk"}}) {
				const auto take = other_entry<other::TakeFunction>(entry);
				for (const auto& name : *names) {
					const auto& place = other_place(name);
					if (!take(other_place_address(a_engine, place.hook), place.hook)) {
						throw std::runtime_error(fmt::format("OtherPlugin.dll could not take {}", name));
					}
					const auto* held = std::string_view{key} == "hook" ? code(place.hook) : thunk(place.hook);
					say(fmt::format("other.{}.{}", name, key), other_name(held));
				}
			}
			// The long jump goes to the no-operation site alone, with a_longJump as its length.
			// Its thunk is reported as an absolute address, not as an offset into the module.
			if (a_longJump != 0) {
				const auto take = other_entry<other::TakeLongFunction>("take_with_long_jump");
				if (!take(other_place_address(a_engine, other::hook_nop_site), other::hook_nop_site, a_longJump)) {
					throw std::runtime_error("OtherPlugin.dll could not take the no-operation site");
				}
				const auto thunk = other_entry<other::CodeFunction>("long_jump_thunk");
				say("other.nops.thunk", reinterpret_cast<std::uintptr_t>(thunk(other::hook_nop_site)));
			}
		}

		// What OtherPlugin.dll's hooks saw, after the engine ran.
		void say_other_hooks(HMODULE a_plugin)
		{
			if (!g_otherPlugin) {
				return;
			}
			const auto calls = other_entry<other::CallsFunction>("hook_calls");
			const auto caller = other_entry<other::CallerFunction>("hook_caller");
			// Goes through all four places, taken or not, so an untaken one has a line of its own.
			// The caller is named only where the hook has recorded one.
			for (const auto& place : other_places) {
				say(fmt::format("other.{}.calls", place.name), calls(place.hook));
				if (const auto* last = caller(place.hook)) {
					say(fmt::format("other.{}.caller", place.name),
					    what_lies_at(reinterpret_cast<std::uintptr_t>(last), a_plugin));
				}
			}
		}

		// The whole stub must fit in the pool: in a pool of 0x1000 bytes the last offset that
		// passes is 0xFF2, as 0xFF2 + 14 = 0x1000. An empty pool passes none.
		std::string block_of(std::uintptr_t a_stub, std::span<std::byte> a_pool)
		{
			const auto pool = reinterpret_cast<std::uintptr_t>(a_pool.data());
			if (a_stub >= pool && a_stub + stub_size <= pool + a_pool.size()) {
				return fmt::format("host pool +{}", a_stub - pool);
			}
			MEMORY_BASIC_INFORMATION region{};
			// To count as its own block, the stub must start the allocation and lie in committed,
			// writable and executable memory. One in the middle of another allocation is
			// elsewhere.
			if (::VirtualQuery(reinterpret_cast<const void*>(a_stub), &region, sizeof(region)) != 0 &&
			    region.AllocationBase == reinterpret_cast<void*>(a_stub) && region.State == MEM_COMMIT &&
			    region.Protect == PAGE_EXECUTE_READWRITE) {
				return "own block";
			}
			return "elsewhere";
		}

		// Copies the bytes because the address need not be aligned: a stub on an eight-byte
		// boundary has its destination at + 6.
		std::uintptr_t read_pointer(std::uintptr_t a_address)
		{
			std::uintptr_t value = 0;
			std::memcpy(&value, reinterpret_cast<const void*>(a_address), sizeof(value));
			return value;
		}

		// The displacement is signed and counts from the end of the five-byte instruction. For e8
		// fb 0f 00 00 at 0x1000 it is 0xFFB, and the target is 0x1000 + 5 + 0xFFB = 0x2000. The
		// opcode is not looked at, so the caller must know that a rel32 instruction is there.
		std::uintptr_t rel32_target(std::uintptr_t a_site)
		{
			std::int32_t rel32 = 0;
			std::memcpy(&rel32, reinterpret_cast<const void*>(a_site + 1), sizeof(rel32));
			return a_site + 5 + static_cast<std::intptr_t>(rel32);
		}

		std::string protection_text(DWORD a_before, DWORD a_after)
		{
			return fmt::format("0x{:X} -> 0x{:X}", a_before, a_after);
		}

		std::string ids_text(const std::vector<std::int32_t>& a_ids)
		{
			return fmt::format("{}", fmt::join(a_ids, " "));
		}

		// The plugin, once loaded.
		HMODULE g_plugin = nullptr;

		// What the engine's own target of a call saw, against what the engine passed.
		void say_engine_calls(std::string_view a_name, const std::vector<EngineCall>& a_calls, const void* a_first,
		                      const void* a_second, const void* a_third, std::uint64_t a_fourth)
		{
			// The count covers all calls so far, but the lines after it describe the last one, so
			// this has to run before the engine makes another call.
			say(fmt::format("{}.engine_calls", a_name), a_calls.size());
			if (a_calls.empty()) {
				return;
			}
			const auto& last = a_calls.back();
			// Compares addresses, not contents: a copy of the context or of the prefix text would
			// count as changed.
			const bool same =
			    last.first == a_first && last.second == a_second && last.third == a_third && last.fourth == a_fourth;
			say(fmt::format("{}.engine_args", a_name), same ? "passed on" : "changed");
			say(fmt::format("{}.engine_stack", a_name), last.stackAligned ? "aligned" : "misaligned");
			if (last.caller) {
				say(fmt::format("{}.engine_caller", a_name),
				    what_lies_at(reinterpret_cast<std::uintptr_t>(last.caller), g_plugin));
			}
		}

		// One item per trigger, as time, event id and payload: the annotation with the payload
		// heavy gives 0.5:1:heavy. A trigger without a string payload has a dash in the last
		// place.
		std::string binding_text(std::span<RE::hkbBindingTrigger> a_triggers)
		{
			std::vector<std::string> items;
			for (const auto& trigger : a_triggers) {
				const auto* payload = RE::as_string_payload(trigger.payload);
				items.push_back(fmt::format("{}:{}:{}", trigger.time, trigger.eventId,
				                            payload ? payload->text.view() : std::string_view{"-"}));
			}
			return fmt::format("{}", fmt::join(items, " "));
		}

		// One engine thread's work on its own clip: every hooked road once.
		void run_iteration(const GameEngine& a_engine, sim::SimEngine& a_sim, sim::ClipRecords& a_clip)
		{
			// A library can leave the annotations function out, and then there is no address to
			// call. Functions A and B are called without such a test.
			if (a_engine.function(EngineFunction::Annotations) != 0) {
				a_engine.annotations(&a_clip.binding, engine_prefix, &a_clip.parseContext);
			}
			a_engine.call_a(&a_clip.generator, a_clip.context, &a_clip.clip, fourth_a);
			// Puts back the ids the fix-up changed. Without this the next road would start from
			// names already fixed and have nothing to do.
			a_clip.resetTriggerIds();
			a_engine.call_b(&a_clip.generator, a_clip.context, &a_clip.clip, fourth_b);
			a_clip.resetTriggerIds();
			a_engine.activate(&a_clip.generator, a_clip.context);
			a_clip.resetTriggerIds();
			// Comes last because the binding's triggers are still needed by Activate, during which
			// the plugin logs them.
			a_sim.destroyBindingTriggers(a_clip.binding.triggers);
		}

		// Runs the same roads as run_iteration, once, with a report after each step and before the
		// next one changes the records. The reset between the steps lets each start from the
		// clip's first ids.
		void drive(const GameEngine& a_engine, sim::SimEngine& a_sim)
		{
			a_engine.enter_thread();
			sim::ClipRecords clip{a_sim, synchronized_clip()};
			const auto* annotationsTarget = a_engine.function(EngineFunction::Annotations) ? &clip.binding : nullptr;
			if (annotationsTarget) {
				say("annotations.returned", a_engine.annotations(&clip.binding, engine_prefix, &clip.parseContext));
				// The engine's target of this call takes three arguments, so 0 is expected as the
				// fourth. Where the plugin has replaced the call, the target sees nothing and only
				// the count 0 is reported.
				say_engine_calls("annotations", a_engine.calls(EngineFunction::Annotations), &clip.binding,
				                 engine_prefix, &clip.parseContext, 0);
				say("binding.triggers", binding_text(clip.bindingTriggers()));
			}

			say("call_a.returned", a_engine.call_a(&clip.generator, clip.context, &clip.clip, fourth_a));
			say_engine_calls("call_a", a_engine.calls(EngineFunction::CallA), &clip.generator, &clip.context,
			                 &clip.clip, fourth_a);
			// A fixed-up clip gives 1 3, for Attack and Jump; an untouched one gives 0 2.
			say("call_a.triggers", ids_text(clip.triggerIds()));
			clip.resetTriggerIds();

			say("call_b.returned", a_engine.call_b(&clip.generator, clip.context, &clip.clip, fourth_b));
			say_engine_calls("call_b", a_engine.calls(EngineFunction::CallB), &clip.generator, &clip.context,
			                 &clip.clip, fourth_b);
			say("call_b.triggers", ids_text(clip.triggerIds()));
			clip.resetTriggerIds();

			a_engine.activate(&clip.generator, clip.context);
			// Activate takes two arguments, so null and 0 stand for the others.
			say_engine_calls("activate", a_engine.activations(), &clip.generator, &clip.context, nullptr, 0);
			// The engine's Activate calls function A itself. The count therefore includes the
			// direct call above, while the arguments compared are those of the later call, told
			// apart by activate_fourth.
			say_engine_calls("activate.call_a", a_engine.calls(EngineFunction::CallA), &clip.generator, &clip.context,
			                 &clip.clip, GameEngine::activate_fourth);
			say("activate.triggers", ids_text(clip.triggerIds()));

			say("unnamed_service.calls", a_engine.unnamed_service_calls());
			say("other_component.calls", a_engine.other_component_calls());
			// Taken while the binding still holds its triggers, so the number of live pooled
			// objects includes theirs. Destroying them first would change the reported value.
			const auto stats = a_sim.stats();
			say("pooled.live", static_cast<std::uint64_t>(stats.livePooled()));
			a_sim.destroyBindingTriggers(clip.binding.triggers);
		}

		// Each thread has its own clip, while the engine and its records are shared. The lambda
		// captures by reference, which holds because all threads are joined before the function
		// returns.
		void drive_threads(const GameEngine& a_engine, sim::SimEngine& a_sim, unsigned a_threads, unsigned a_iterations)
		{
			std::vector<std::thread> threads;
			std::atomic<unsigned> ready{0};
			std::atomic<unsigned> failed{0};
			for (unsigned t = 0; t < a_threads; ++t) {
				threads.emplace_back([&] {
					try {
						a_engine.enter_thread();
						sim::ClipRecords clip{a_sim, synchronized_clip()};
						// Every thread starts only when all are there, so that their calls overlap.
						++ready;
						while (ready.load() < a_threads) {
							std::this_thread::yield();
						}
						for (unsigned i = 0; i < a_iterations; ++i) {
							run_iteration(a_engine, a_sim, clip);
						}
					} catch (...) {
						// An exception that left the thread's function would end the process, so
						// it is counted and reported instead.
						++failed;
					}
				});
			}
			for (auto& thread : threads) {
				thread.join();
			}
			// Read after the joins, when no thread adds records any more. Function A runs twice in
			// a round, directly and from Activate: 8 threads with 100 iterations each give 1600
			// calls of A, and 800 each of B and Activate.
			say("threads.failed", failed.load());
			say("threads.call_a.engine_calls", a_engine.calls(EngineFunction::CallA).size());
			say("threads.call_b.engine_calls", a_engine.calls(EngineFunction::CallB).size());
			say("threads.activate.engine_calls", a_engine.activations().size());
			std::size_t misaligned = 0;
			for (const auto& call : a_engine.calls(EngineFunction::CallA)) {
				misaligned += call.stackAligned ? 0 : 1;
			}
			say("threads.misaligned", misaligned);
		}
	} // namespace

	// game_session --variant V [--real FILE] [--folder NAME] [--pool] [--zero ID]... [--missing ID]...
	// [--plain-annotations] [--faulty-triggers] [--unwritable WHAT]
	// [--redirected-call-a] [--moved FUNCTION] [--data-target FUNCTION] [--writecopy] [--empty-activate]
	// [--other-call PLACE]... [--other-jump PLACE]... [--other-long-jump 6|12] [--no-drive] [--threads N --iterations
	// M] [--print-log] FUNCTION: annotations, call_a, call_b; PLACE: those and nops
	TCMWD_SCENE(game_session)
	{
		// All options must be complete before the engine is built, since its constructor places
		// everything. The scene returns 3 when the real library cannot be had or the plugin does
		// not load, and 0 when it has run through.
		GameEngineOptions options;
		options.variant = narrow(arg_value(args, L"--variant").value_or(L""));
		if (const auto real = arg_value(args, L"--real")) {
			std::string why;
			options.realLibrary = test::addrlib_file(narrow(*real), why);
			if (!options.realLibrary) {
				say("error", why);
				return 3;
			}
		}
		if (const auto folder = arg_value(args, L"--folder")) {
			options.folder = narrow(*folder);
		}
		std::vector<std::string> otherCalls;
		std::vector<std::string> otherJumps;
		// These flags may be repeated, so they are gathered in order here. Stopping one short of
		// the end keeps args[i + 1] in range, and a last flag without a value is passed over.
		for (std::size_t i = 0; i + 1 < args.size(); ++i) {
			if (args[i] == L"--zero") {
				options.zeroIds.push_back(std::stoull(args[i + 1]));
			} else if (args[i] == L"--missing") {
				options.missingIds.push_back(std::stoull(args[i + 1]));
			} else if (args[i] == L"--other-call") {
				otherCalls.push_back(narrow(args[i + 1]));
			} else if (args[i] == L"--other-jump") {
				otherJumps.push_back(narrow(args[i + 1]));
			}
		}
		// Uses the names of call_patches, the same ones the report lines begin with. An unknown
		// name throws, so a misspelt option cannot leave the session running with default
		// settings.
		const auto function_named = [](const std::wstring& a_name) {
			for (const auto& patch : call_patches) {
				if (narrow(a_name) == patch.name) {
					return patch.function;
				}
			}
			throw std::invalid_argument("no engine function is called " + narrow(a_name));
		};
		if (const auto moved = arg_value(args, L"--moved")) {
			options.movedCall = function_named(*moved);
		}
		if (const auto data = arg_value(args, L"--data-target")) {
			options.nonExecutableTarget = function_named(*data);
		}
		plain_annotations = has_arg(args, L"--plain-annotations");
		faulty_triggers = has_arg(args, L"--faulty-triggers");
		options.writeCopyCode = has_arg(args, L"--writecopy");
		options.emptyActivateEntry = has_arg(args, L"--empty-activate");
		options.redirectedCallA = has_arg(args, L"--redirected-call-a");
		if (const auto unwritable = arg_value(args, L"--unwritable")) {
			// Written with a hyphen here, unlike call_b in the other options.
			if (*unwritable == L"call-b") {
				options.unwritableFunction = EngineFunction::CallB;
			} else if (*unwritable == L"class-table") {
				options.unwritableClassTable = true;
			} else {
				throw std::invalid_argument("nothing unwritable is called " + narrow(*unwritable));
			}
		}

		// Declared before the engine, which keeps a reference to it, so it is destroyed after it.
		sim::SimEngine sim;
		// The library is written below the current folder, and this has to happen before the
		// plugin is loaded and looks for it.
		const GameEngine engine{sim, options, std::filesystem::current_path()};
		say("game.base", engine.base());
		const auto longJump = arg_value(args, L"--other-long-jump");
		// Must come before the readings below, so that what the other plugin wrote counts as the
		// state the plugin found.
		take_places(engine, otherCalls, otherJumps, longJump ? std::stoi(*longJump) : 0);

		struct Before
		{
			std::string bytes;
			DWORD protection;
		};
		std::vector<Before> before;
		for (const auto& patch : call_patches) {
			const auto function = engine.function(patch.function);
			const auto site = function + GameEngine::call_site(patch.function);
			// A function that is not placed still gets an empty entry, which keeps the positions
			// in step with call_patches for the loop after loading.
			before.push_back(function ? Before{hex_bytes(site, 5), protection_of(site)} : Before{});
		}
		const auto nopSite = engine.function(EngineFunction::CallA) + GameEngine::nop_site();
		const auto nopProtection = protection_of(nopSite);
		// The longest jump another plugin may have put there.
		constexpr std::size_t nopSiteSpan = 14;
		// Without function A, nopSite is only an offset and must not be read; the report below
		// leaves the site out as well.
		const auto nopSiteBefore = engine.function(EngineFunction::CallA) ? hex_bytes(nopSite, nopSiteSpan) : "";
		const auto activateEntry = engine.class_table() + Hooks::kActivatePatch.offset;
		const auto tableProtection = protection_of(activateEntry);

		// The plugin comes in only now, after the last reading of the untouched state.
		const PluginLibrary plugin;
		if (!plugin.module()) {
			say("error", "the plugin did not load");
			return 3;
		}
		// From here on the reports can tell the plugin's code from other callers.
		g_plugin = plugin.module();
		Host host;
		// Must be offered before the load call, during which the plugin may ask for it.
		if (has_arg(args, L"--pool")) {
			host.offer_branch_pool(host_pool_size);
		}
		engine.enter_thread();
		say("loaded", plugin.load(host.load_record()) ? "true" : "false");
		say("calls", host.calls_text());

		std::vector<std::uintptr_t> destinations;
		for (std::size_t i = 0; i < std::size(call_patches); ++i) {
			const auto& patch = call_patches[i];
			const auto function = engine.function(patch.function);
			if (function == 0) {
				continue;
			}
			const auto site = function + GameEngine::call_site(patch.function);
			const auto name = std::string{patch.name};
			say(name + ".address", site);
			say(name + ".before", before[i].bytes);
			say(name + ".protection", protection_text(before[i].protection, protection_of(site)));
			// An unchanged call still leads to its earlier target, not to a stub, so there is
			// nothing further to follow or to add to the destinations.
			if (hex_bytes(site, 5) == before[i].bytes) {
				say(name + ".site", "unchanged");
				continue;
			}
			say(name + ".opcode", hex_bytes(site, 1));
			// The patched call leads to the stub, and the stub's last eight bytes hold the address
			// of the hook. Both steps are followed to name the code that is finally reached.
			const auto stub = rel32_target(site);
			say(name + ".stub", hex_bytes(stub, 6));
			say(name + ".block", block_of(stub, host.branch_pool()));
			destinations.push_back(read_pointer(stub + 6));
			say(name + ".destination", what_lies_at(destinations.back(), plugin.module()));
		}
		// Sorting puts equal addresses side by side, where adjacent_find sees them. Two sites
		// leading to the same hook give no; with fewer than two destinations the answer is yes.
		std::sort(destinations.begin(), destinations.end());
		say("destinations.distinct",
		    std::adjacent_find(destinations.begin(), destinations.end()) == destinations.end() ? "yes" : "no");
		if (engine.function(EngineFunction::CallA) != 0) {
			say("nops.address", nopSite);
			// Five bytes show the site itself, while the span of 14 also shows a change further
			// along, inside a longer jump.
			say("nops", hex_bytes(nopSite, 5));
			say("nops.span", hex_bytes(nopSite, nopSiteSpan) == nopSiteBefore ? "unchanged" : "changed");
			say("nops.before", nopSiteBefore);
			say("nops.protection", protection_text(nopProtection, protection_of(nopSite)));
		}
		if (engine.class_table() != 0) {
			say("activate_entry.address", activateEntry);
			say("activate_entry", what_lies_at(read_pointer(activateEntry), plugin.module()));
			say("class_table.protection", protection_text(tableProtection, protection_of(activateEntry)));
		}

		// A thread count takes precedence over --no-drive. Without --iterations each thread makes
		// one round.
		if (const auto threads = arg_value(args, L"--threads")) {
			drive_threads(engine, sim, static_cast<unsigned>(std::stoul(*threads)),
			              static_cast<unsigned>(std::stoul(arg_value(args, L"--iterations").value_or(L"1"))));
		} else if (!has_arg(args, L"--no-drive")) {
			drive(engine, sim);
		}
		// Comes after the drive, so that the counts include its calls.
		say_other_hooks(plugin.module());
		if (has_arg(args, L"--print-log")) {
			const auto file = log_file(engine.log_folder());
			const auto text = fmt::format("---- {}\n{}", file.string(), test::read_text(file));
			// WriteFile puts the log's bytes out as they are, without the newline translation of a
			// text-mode stream.
			DWORD written = 0;
			::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
			            nullptr);
		}
		return 0;
	}

	// The flags must match the scene's names exactly, because the scene looks up the ones it knows
	// and does not report others. A setting left at its default adds no flag.
	SceneResult run_session(const Session& a_session, const std::filesystem::path& a_dir)
	{
		std::vector<std::wstring> args{L"--variant", widen(a_session.variant)};
		if (a_session.realLibrary) {
			args.insert(args.end(), {L"--real", widen(*a_session.realLibrary)});
		}
		if (a_session.folder) {
			args.insert(args.end(), {L"--folder", widen(*a_session.folder)});
		}
		if (a_session.hostPool) {
			args.emplace_back(L"--pool");
		}
		// One flag for each id: 5 and 7 become --zero 5 --zero 7, the form the scene's loop
		// gathers.
		for (const auto id : a_session.zeroIds) {
			args.insert(args.end(), {L"--zero", std::to_wstring(id)});
		}
		for (const auto id : a_session.missingIds) {
			args.insert(args.end(), {L"--missing", std::to_wstring(id)});
		}
		if (a_session.plainAnnotations) {
			args.emplace_back(L"--plain-annotations");
		}
		if (a_session.faultyTriggers) {
			args.emplace_back(L"--faulty-triggers");
		}
		if (a_session.unwritable) {
			args.insert(args.end(), {L"--unwritable", widen(*a_session.unwritable)});
		}
		if (a_session.redirectedCallA) {
			args.emplace_back(L"--redirected-call-a");
		}
		if (a_session.movedCall) {
			args.insert(args.end(), {L"--moved", widen(*a_session.movedCall)});
		}
		if (a_session.dataTarget) {
			args.insert(args.end(), {L"--data-target", widen(*a_session.dataTarget)});
		}
		if (a_session.writeCopyCode) {
			args.emplace_back(L"--writecopy");
		}
		if (a_session.emptyActivateEntry) {
			args.emplace_back(L"--empty-activate");
		}
		for (const auto& place : a_session.otherCalls) {
			args.insert(args.end(), {L"--other-call", widen(place)});
		}
		for (const auto& place : a_session.otherJumps) {
			args.insert(args.end(), {L"--other-jump", widen(place)});
		}
		if (a_session.otherLongJump != 0) {
			args.insert(args.end(), {L"--other-long-jump", std::to_wstring(a_session.otherLongJump)});
		}
		if (!a_session.drive) {
			args.emplace_back(L"--no-drive");
		}
		// Zero threads means the single-threaded drive with its detailed report, and iterations
		// then have no effect.
		if (a_session.threads != 0) {
			args.insert(args.end(), {L"--threads", std::to_wstring(a_session.threads), L"--iterations",
			                         std::to_wstring(a_session.iterations)});
		}
		return run({.scene = "game_session",
		            .variant = a_session.variant,
		            .workdir = a_dir.empty() ? scratch_dir("session") : a_dir,
		            .args = std::move(args),
		            .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	}

	std::vector<std::string> installation_lines()
	{
		return {"[info] Hooking...", "[info] ...success"};
	}

	// The lines of one fix-up of a clip without faulty triggers, starting from its first ids.
	std::vector<std::string> fixup_lines()
	{
		return {
		    "[info]     == fixing up sync clip triggers in Sync_Clip, prefix \"NPC\" ==",
		    "[info]     NPCAttack -> Attack",
		    "[info]     NPCJump -> Jump",
		    "[info]     == done ==",
		};
	}

	// a_bindingTrigger tells whether the annotations call left its trigger in the binding. The
	// fix-up stands between the two activating lines because it happens inside the engine's
	// Activate.
	std::vector<std::string> activation_lines(bool a_bindingTrigger)
	{
		std::vector<std::string> lines{
		    "[info] ==== START Sync_Clip, prefix \"NPC\" ====", "[info] ===triggers pre activation===",
		    "[info]  0.5: NPCAttack with payload hit",          "[info]  1: NPCJump",
		    "[info] ===activating synchronized clip===",
		};
		// The engine's Activate runs function A, whose hooked call fixes the clip up.
		const auto fixup = fixup_lines();
		lines.insert(lines.end(), fixup.begin(), fixup.end());
		// The original trigger and the binding's are listed apart from the final ones. In the
		// final list the event names have lost their prefix, while times and the payload hit are
		// those from before the activation.
		lines.insert(lines.end(), {
		                              "[info] ===done activating===",
		                              "[info] ===original triggers===",
		                              "[info]  0.25: Attack",
		                              "[info] ===triggers from binding===",
		                              a_bindingTrigger ? "[info]  0.5: Attack with payload heavy"
		                                               : "[info]  no triggers from binding",
		                              "[info] ===final triggers===",
		                              "[info]  0.5: Attack with payload hit",
		                              "[info]  1: Jump",
		                              "[info] ==== END Sync_Clip, prefix \"NPC\" ====",
		                          });
		return lines;
	}

	// Follows run_iteration: one fix-up from function A, one from B, and a third within the
	// activation. That makes 4 + 4 + 18 = 26 lines. The annotations call adds no line of its own
	// and shows only in the binding's trigger, so the function must be placed and its annotation
	// must carry the payload.
	std::vector<std::string> iteration_lines()
	{
		auto lines = fixup_lines();
		const auto b = fixup_lines();
		lines.insert(lines.end(), b.begin(), b.end());
		const auto activation = activation_lines(true);
		lines.insert(lines.end(), activation.begin(), activation.end());
		return lines;
	}

	// The two installation lines come once, before the engine runs, which makes 28 lines for a
	// session driven once on one thread.
	std::vector<std::string> driven_lines()
	{
		auto lines = installation_lines();
		const auto iteration = iteration_lines();
		lines.insert(lines.end(), iteration.begin(), iteration.end());
		return lines;
	}
} // namespace tcmwd::game
