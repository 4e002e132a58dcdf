#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "EngineSpace.h"
#include "SKSE/BranchCode.h"
#include "SKSE/Trampoline.h"
#include "Scene.h"
#include "tcmwd/LittleEndian.h"
#include "test_trampoline_memory.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::memory::bytes_at;
using tcmwd::game::memory::place_code;
using tcmwd::game::memory::region_at;

namespace
{
	constexpr std::size_t stub_block = 14;
	constexpr std::size_t call_count = 3;

	std::array<int, call_count> originals_reached{};
	std::array<int, call_count> hooks_reached{};

	template <std::size_t I> __attribute__((noinline)) void original()
	{
		++originals_reached[I];
	}

	template <std::size_t I> __attribute__((noinline)) void hook()
	{
		++hooks_reached[I];
	}

	constexpr std::array<void (*)(), call_count> original_targets{&original<0>, &original<1>, &original<2>};
	constexpr std::array<void (*)(), call_count> hook_targets{&hook<0>, &hook<1>, &hook<2>};

	std::uintptr_t address_of(const void* a_pointer)
	{
		return reinterpret_cast<std::uintptr_t>(a_pointer);
	}
	std::uintptr_t address_of(void (*a_function)())
	{
		return reinterpret_cast<std::uintptr_t>(a_function);
	}

	// An engine function of the game's code that does nothing but call one other function:
	// sub rsp, 0x28 (the callee's home space, keeping the stack aligned); call rel32; add rsp, 0x28; ret.
	struct EngineFunction
	{
		static constexpr std::size_t call_offset = 4;

		EngineFunction(std::byte* a_at, void (*a_callee)()) : entry(a_at), site(address_of(a_at) + call_offset)
		{
			const auto rel32 = SKSE::detail::rel32_between(site + SKSE::detail::branch5_size, address_of(a_callee));
			const auto call = SKSE::detail::encode_branch5(SKSE::detail::call_opcode, rel32.value());
			const std::array<std::uint8_t, 14> code{0x48,    0x83,    0xEC, 0x28, call[0], call[1], call[2],
			                                        call[3], call[4], 0x48, 0x83, 0xC4,    0x28,    0xC3};
			place_code(a_at, code);
		}

		void operator()() const { reinterpret_cast<void (*)()>(entry)(); }

		std::byte* entry;
		std::uintptr_t site;
	};

	std::uintptr_t target_of(std::uintptr_t a_site)
	{
		const auto rel32 = bytes_at(a_site + SKSE::detail::branch5_rel32_offset, sizeof(std::int32_t));
		return SKSE::detail::branch5_target(a_site, tcmwd::load_le<std::int32_t>(rel32.data()));
	}
} // namespace

// Three call patches as the hook installation makes them, with no host pool: a fresh block of the
// trampoline's own for each call, the call written through it; then the game runs all three.
TCMWD_SCENE(trampoline_three_patched_calls)
{
	const auto engine = tcmwd::game::engine_space();
	std::vector<EngineFunction> functions;
	for (std::size_t i = 0; i < call_count; ++i) {
		functions.emplace_back(engine.data() + 0x1000 + 0x100 * i, original_targets[i]);
		functions.back()();
	}
	say("originals.before", fmt::format("{}", fmt::join(originals_reached, ",")));

	auto& trampoline = SKSE::GetDefaultTrampoline();
	for (std::size_t i = 0; i < call_count; ++i) {
		SKSE::ReserveTrampoline(stub_block, true);
		const auto patch = trampoline.write_5call(functions[i].site, address_of(hook_targets[i]));
		say(fmt::format("call{}.previous_is_original", i),
		    patch.previous == address_of(original_targets[i]) ? "yes" : "no");
		say(fmt::format("call{}.written", i), patch.written ? "yes" : "no");
	}

	for (std::size_t i = 0; i < call_count; ++i) {
		const auto stub = target_of(functions[i].site);
		const auto region = region_at(stub);
		say(fmt::format("stub{}.committed", i), region.State == MEM_COMMIT ? "yes" : "no");
		say(fmt::format("stub{}.executable", i), region.Protect == PAGE_EXECUTE_READWRITE ? "yes" : "no");
		const auto jump = SKSE::detail::encode_absolute_jump(address_of(hook_targets[i]));
		say(fmt::format("stub{}.jumps_to_hook", i),
		    bytes_at(stub, stub_block) == std::vector<std::uint8_t>{jump.begin(), jump.end()} ? "yes" : "no");
	}
	for (const auto& function : functions) {
		function();
	}
	say("hooks", fmt::format("{}", fmt::join(hooks_reached, ",")));
	say("originals.after", fmt::format("{}", fmt::join(originals_reached, ",")));
	return 0;
}

TEST(TrampolineLifetime, EveryPatchedCallStillReachesItsHookAfterTheNextReservations)
{
	const auto result = run({.scene = "trampoline_three_patched_calls"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("originals.before"), "1,1,1");
	for (std::size_t i = 0; i < call_count; ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(result.said_once(fmt::format("call{}.previous_is_original", i)), "yes");
		EXPECT_EQ(result.said_once(fmt::format("call{}.written", i)), "yes");
		EXPECT_EQ(result.said_once(fmt::format("stub{}.committed", i)), "yes");
		EXPECT_EQ(result.said_once(fmt::format("stub{}.executable", i)), "yes");
		EXPECT_EQ(result.said_once(fmt::format("stub{}.jumps_to_hook", i)), "yes");
	}
	EXPECT_EQ(result.said_once("hooks"), "1,1,1") << "each call reached its own hook";
	EXPECT_EQ(result.said_once("originals.after"), "1,1,1");
}
