// The host's branch pool handing out a block that lies out of reach of the game's code: the first
// call written through it ends the game with the out-of-range report, before the call is changed.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "Host.h"
#include "REL/Module.h"
#include "SKSE/API.h"
#include "SKSE/Trampoline.h"
#include "Scene.h"

using tcmwd::game::run;
using tcmwd::game::say;

namespace
{
	constexpr std::size_t stub_block = 14;
	constexpr std::uint32_t plugin_handle = tcmwd::game::Host::plugin_handle;
	constexpr std::uint64_t reach = 0x80000000;

	// A pool whose one block lies as high in the address space as the system gives one.
	struct FarPool
	{
		static inline void* block = nullptr;

		static void* allocate(std::uint32_t, std::uint64_t) { return block; }
	};

	SKSE::TrampolineInterface far_pool{.interfaceVersion = SKSE::TrampolineInterface::kVersion,
	                                   .allocateFromBranchPool = &FarPool::allocate};

	void hook() {}
} // namespace

TCMWD_SCENE(faults_far_host_block)
{
	FarPool::block =
	    ::VirtualAlloc(nullptr, stub_block, MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN, PAGE_EXECUTE_READWRITE);
	const auto code = REL::Module::instance().segment(REL::SegmentKind::text_exec);
	const auto site = code.address;
	const auto block = reinterpret_cast<std::uintptr_t>(FarPool::block);
	say("out_of_reach", block > site + code.size + reach ? "yes" : "no");

	auto& registry = SKSE::detail::InterfaceRegistry::Get();
	registry.pluginHandle = plugin_handle;
	registry.trampolineInterface = &far_pool;
	auto& trampoline = SKSE::GetDefaultTrampoline();
	SKSE::ReserveTrampoline(stub_block, true);
	say("from_pool", trampoline.data() == FarPool::block ? "yes" : "no");

	std::uint8_t before[5];
	std::memcpy(before, reinterpret_cast<const void*>(site), sizeof(before));
	say("before", "branch");
	static_cast<void>(trampoline.write_5call(site, reinterpret_cast<std::uintptr_t>(&hook)));
	say("after",
	    std::memcmp(before, reinterpret_cast<const void*>(site), sizeof(before)) == 0 ? "unchanged" : "changed");
	return 0;
}

TEST(PatchingFaults, HostBlockOutOfReachOfTheGamesCodeEndsTheGame)
{
	const auto result = run({.scene = "faults_far_host_block", .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	ASSERT_EQ(result.said_once("out_of_reach"), "yes") << "the system gave no block far enough away";
	EXPECT_EQ(result.said_once("from_pool"), "yes");
	EXPECT_EQ(result.said_once("before"), "branch");
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"displacement is out of range"});
	EXPECT_EQ(result.said("after"), std::vector<std::string>{});
}
