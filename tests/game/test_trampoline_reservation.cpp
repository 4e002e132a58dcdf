#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <spdlog/spdlog.h>

#include "Host.h"
#include "SKSE/API.h"
#include "SKSE/Trampoline.h"
#include "Scene.h"
#include "test_trampoline_memory.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::memory::bytes_at;
using tcmwd::game::memory::region_at;

namespace
{
	constexpr std::size_t stub_block = 14;
	constexpr std::size_t pool_block = 0x1000;
	constexpr std::uint32_t plugin_handle = tcmwd::game::Host::plugin_handle;

	// The host's branch pool: one block, or nothing when it is exhausted.
	struct BranchPool
	{
		static inline void* block = nullptr;

		static void* allocate(std::uint32_t a_handle, std::uint64_t a_size)
		{
			say("pool.asked", fmt::format("{:#x}:{}", a_handle, a_size));
			return block;
		}
	};

	SKSE::TrampolineInterface pool_interface{.interfaceVersion = SKSE::TrampolineInterface::kVersion,
	                                         .allocateFromBranchPool = &BranchPool::allocate};

	std::uintptr_t address_of(const void* a_pointer)
	{
		return reinterpret_cast<std::uintptr_t>(a_pointer);
	}

	void say_block(std::string_view a_prefix, std::uintptr_t a_block)
	{
		const bool committed = region_at(a_block).State == MEM_COMMIT;
		say(fmt::format("{}.committed", a_prefix), committed ? "yes" : "no");
		if (committed) {
			say(fmt::format("{}.bytes", a_prefix),
			    fmt::format("{:02X}", fmt::join(bytes_at(a_block, stub_block + 1), " ")));
		}
	}
} // namespace

// ARGS: the host's pool ("block", "empty" or "none"), then whether to try it ("try" or "own").
TCMWD_SCENE(trampoline_reserve)
{
	const auto pool = args.at(0);
	if (pool != L"none") {
		if (pool == L"block") {
			BranchPool::block = ::VirtualAlloc(nullptr, pool_block, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
		}
		auto& registry = SKSE::detail::InterfaceRegistry::Get();
		registry.pluginHandle = plugin_handle;
		registry.trampolineInterface = &pool_interface;
	}
	spdlog::set_level(spdlog::level::debug);

	auto& trampoline = SKSE::GetDefaultTrampoline();
	SKSE::ReserveTrampoline(stub_block, args.at(1) == L"try");
	const auto first = address_of(trampoline.data());
	say("first.from_pool", BranchPool::block && first == address_of(BranchPool::block) ? "yes" : "no");
	say("first.capacity", trampoline.capacity());
	say("first.size", trampoline.size());
	say_block("first", first);

	// A second reservation of its own replaces the first block, which nothing was carved from.
	SKSE::ReserveTrampoline(stub_block, false);
	say_block("first.after", first);
	return 0;
}

namespace
{
	const std::string fresh_block = "CC CC CC CC CC CC CC CC CC CC CC CC CC CC";
	const std::string stats_line = "Default Trampoline => 0B / 14B (00.00%)";
} // namespace

TEST(TrampolineReservation, HostPoolBlockIsTakenFilledAndNeverFreed)
{
	const auto result = run({.scene = "trampoline_reserve", .args = {L"block", L"try"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said("pool.asked"), std::vector<std::string>{"0x2a:14"}) << "asked once, with the plugin's handle";
	EXPECT_EQ(result.said_once("first.from_pool"), "yes");
	EXPECT_EQ(result.said_once("first.capacity"), "0xe");
	EXPECT_EQ(result.said_once("first.size"), "0x0");
	EXPECT_EQ(result.said_once("first.bytes"), fresh_block + " 00") << "exactly the size asked for is filled";
	EXPECT_EQ(result.said_once("first.after.committed"), "yes");
	EXPECT_EQ(result.said_once("first.after.bytes"), fresh_block + " 00");
	EXPECT_EQ(result.logged("debug"), (std::vector<std::string>{stats_line, stats_line}));
}

TEST(TrampolineReservation, HostIsNotAskedWhenThePoolIsNotToBeTried)
{
	const auto result = run({.scene = "trampoline_reserve", .args = {L"block", L"own"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_TRUE(result.said("pool.asked").empty());
	EXPECT_EQ(result.said_once("first.from_pool"), "no");
	EXPECT_EQ(result.said_once("first.committed"), "yes");
	EXPECT_EQ(result.said_once("first.bytes").substr(0, fresh_block.size()), fresh_block);
	EXPECT_EQ(result.said_once("first.after.committed"), "no") << "its own block, nothing carved: released";
}

TEST(TrampolineReservation, WithoutAHostBlockItCreatesOneSilently)
{
	for (const auto* pool : {L"empty", L"none"}) {
		SCOPED_TRACE(tcmwd::game::narrow(pool));
		const auto result = run({.scene = "trampoline_reserve", .args = {pool, L"try"}});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said("pool.asked").size(), std::wstring_view{pool} == L"empty" ? 1u : 0u);
		EXPECT_EQ(result.said_once("first.committed"), "yes");
		EXPECT_EQ(result.said_once("first.capacity"), "0xe");
		EXPECT_EQ(result.said_once("first.bytes").substr(0, fresh_block.size()), fresh_block);
		EXPECT_EQ(result.logged("debug"), (std::vector<std::string>{stats_line, stats_line}));
		for (const auto* level : {"info", "warning", "error", "critical"}) {
			EXPECT_EQ(result.logged(level), std::vector<std::string>{}) << level;
		}
	}
}
