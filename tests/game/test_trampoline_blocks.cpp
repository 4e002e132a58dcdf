#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "LogCapture.h"
#include "REL/Module.h"
#include "SKSE/Trampoline.h"
#include "SKSE/TrampolineSearch.h"
#include "Scene.h"
#include "test_trampoline_memory.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::memory::bytes_at;
using tcmwd::game::memory::granularity;
using tcmwd::game::memory::page_size;
using tcmwd::game::memory::region_at;
using tcmwd::test::LogCapture;
using tcmwd::test::LogEntry;

namespace
{
	constexpr std::uint64_t two_gib = 0x80000000;
	constexpr std::size_t stub_block = 14;
	// Past the end of the address space any process is given.
	constexpr std::uintptr_t beyond_user_space = 0x8000'0000'0000;

	std::uintptr_t address_of(const void* a_pointer)
	{
		return reinterpret_cast<std::uintptr_t>(a_pointer);
	}

	std::uintptr_t game_code_end()
	{
		const auto text = REL::Module::instance().segment(REL::SegmentKind::text_exec);
		return text.address + text.size;
	}

	bool committed_executable(std::uintptr_t a_address)
	{
		const auto region = region_at(a_address);
		return region.State == MEM_COMMIT && region.Protect == PAGE_EXECUTE_READWRITE;
	}

	// The lowest aligned start below a_limit where a free region has room for a_size bytes.
	std::optional<std::uintptr_t> lowest_room_below(std::uintptr_t a_limit, std::size_t a_size)
	{
		for (std::uintptr_t cursor = 0; cursor < a_limit;) {
			const auto region = region_at(cursor);
			const auto base = address_of(region.BaseAddress);
			const auto end = base + region.RegionSize;
			if (region.State == MEM_FREE) {
				if (const auto start = SKSE::detail::block_start_in(base, end, a_size, granularity());
				    start && *start < a_limit) {
					return start;
				}
			}
			cursor = end;
		}
		return std::nullopt;
	}

	DWORD query_error_beyond_user_space()
	{
		MEMORY_BASIC_INFORMATION region{};
		::SetLastError(0);
		static_cast<void>(::VirtualQuery(reinterpret_cast<const void*>(beyond_user_space), &region, sizeof(region)));
		return ::GetLastError();
	}

	LogEntry query_failure_line()
	{
		return {"error", fmt::format("VirtualQuery failed with code: 0x{:08X}", query_error_beyond_user_space())};
	}

	void release(void* a_block)
	{
		::VirtualFree(a_block, 0, MEM_RELEASE);
	}
} // namespace

TEST(TrampolineBlocks, SearchStartsAtAddressZeroWhenNearIsBelowTwoGib)
{
	for (const std::uintptr_t origin : {std::uintptr_t{0}, std::uintptr_t{0x1000}, std::uintptr_t{two_gib - 1}}) {
		SCOPED_TRACE(origin);
		LogCapture log{spdlog::level::debug};
		auto* const block = SKSE::Trampoline::do_create(stub_block, origin);
		ASSERT_NE(block, nullptr);
		const auto at = address_of(block);
		EXPECT_LT(at, origin + two_gib);
		EXPECT_EQ(at % granularity(), 0u);
		EXPECT_TRUE(committed_executable(at));
		EXPECT_EQ(lowest_room_below(at, stub_block), std::nullopt) << "a lower free region had room";
		EXPECT_EQ(log.entries(), std::vector<LogEntry>{});
		release(block);
	}
}

TEST(TrampolineBlocks, FreeRegionTooShortBehindItsAlignedStartIsSkipped)
{
	// [X, X + page) reserved, then free up to X + g (far more than a stub, but all of it before the
	// next boundary), [X + g, X + 2g) reserved, then free again.
	const auto g = granularity();
	auto* const probe = ::VirtualAlloc(nullptr, 4 * g, MEM_RESERVE, PAGE_NOACCESS);
	ASSERT_NE(probe, nullptr);
	const auto x = address_of(probe);
	release(probe);
	auto* const first = ::VirtualAlloc(probe, page_size(), MEM_RESERVE, PAGE_NOACCESS);
	auto* const second = ::VirtualAlloc(reinterpret_cast<void*>(x + g), g, MEM_RESERVE, PAGE_NOACCESS);
	ASSERT_EQ(address_of(first), x);
	ASSERT_EQ(address_of(second), x + g);
	const auto gap = region_at(x + page_size());
	ASSERT_EQ(gap.State, static_cast<DWORD>(MEM_FREE));
	ASSERT_EQ(address_of(gap.BaseAddress), x + page_size());
	ASSERT_GT(gap.RegionSize, stub_block);

	auto* const block = SKSE::Trampoline::do_create(stub_block, x + two_gib);
	EXPECT_EQ(address_of(block), x + 2 * g);

	release(block);
	release(second);
	release(first);
}

TEST(TrampolineBlocks, RegionQueryFailureEndsTheSearchWithAnError)
{
	LogCapture log{spdlog::level::debug};
	EXPECT_EQ(SKSE::Trampoline::do_create(stub_block, beyond_user_space + two_gib), nullptr);
	EXPECT_EQ(log.entries(), std::vector<LogEntry>{query_failure_line()});
	EXPECT_EQ(query_failure_line().second, "VirtualQuery failed with code: 0x00000057")
	    << "eight upper-case digits of ERROR_INVALID_PARAMETER";
}

TEST(TrampolineBlocks, RefusedAllocationIsWarnedAndTheSearchGoesOn)
{
	// The highest free region of the address space; the system keeps some of those to itself.
	std::optional<std::uintptr_t> start;
	for (std::uintptr_t cursor = 0;;) {
		MEMORY_BASIC_INFORMATION region{};
		if (::VirtualQuery(reinterpret_cast<const void*>(cursor), &region, sizeof(region)) == 0) {
			break;
		}
		const auto base = address_of(region.BaseAddress);
		const auto end = base + region.RegionSize;
		if (region.State == MEM_FREE) {
			start = SKSE::detail::block_start_in(base, end, stub_block, granularity());
		}
		cursor = end;
	}
	ASSERT_TRUE(start);
	::SetLastError(0);
	if (auto* const taken = ::VirtualAlloc(reinterpret_cast<void*>(*start), stub_block, MEM_COMMIT | MEM_RESERVE,
	                                       PAGE_EXECUTE_READWRITE)) {
		release(taken);
		GTEST_SKIP() << "this system hands out its highest free region";
	}
	const auto refused = ::GetLastError();

	LogCapture log{spdlog::level::debug};
	EXPECT_EQ(SKSE::Trampoline::do_create(stub_block, *start + two_gib), nullptr);
	EXPECT_EQ(log.entries(), (std::vector<LogEntry>{
	                             {"warning", fmt::format("VirtualAlloc failed with code: 0x{:08X}", refused)},
	                             query_failure_line(),
	                         }));
}

TEST(TrampolineBlocks, CreatedBlockIsWithinReachOfTheGameCodeAndTrapsUntilCarved)
{
	LogCapture log{spdlog::level::debug};
	SKSE::Trampoline trampoline{"Test Trampoline"};
	trampoline.create(stub_block);

	const auto at = address_of(trampoline.data());
	const auto window = SKSE::detail::search_window(game_code_end(), granularity());
	EXPECT_GE(at, window.lo);
	EXPECT_LT(at, window.hi);
	EXPECT_TRUE(committed_executable(at));
	EXPECT_EQ(trampoline.capacity(), stub_block);
	EXPECT_EQ(trampoline.size(), 0u);
	EXPECT_EQ(bytes_at(at, stub_block), std::vector<std::uint8_t>(stub_block, 0xCC));

	EXPECT_EQ(trampoline.do_allocate(stub_block), trampoline.data());
	EXPECT_EQ(trampoline.size(), stub_block);
	EXPECT_EQ(log.entries(), (std::vector<LogEntry>{
	                             {"debug", "Test Trampoline => 0B / 14B (00.00%)"},
	                             {"debug", "Test Trampoline => 14B / 14B (100.00%)"},
	                         }));
}

TEST(TrampolineBlocks, CarvingHandsOutTheBlockFrontToBack)
{
	std::vector<std::uint8_t> block(40, 0);
	std::vector<std::pair<void*, std::size_t>> freed;
	LogCapture log{spdlog::level::debug};
	SKSE::Trampoline trampoline{"Carved"};
	trampoline.set_block(block.data(), 32,
	                     [&](void* a_block, std::size_t a_capacity) { freed.emplace_back(a_block, a_capacity); });

	EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 32), std::vector<std::uint8_t>(32, 0xCC));
	EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 32, block.end()), std::vector<std::uint8_t>(8, 0))
	    << "only the capacity is filled";
	EXPECT_EQ(trampoline.do_allocate(5), block.data());
	EXPECT_EQ(trampoline.do_allocate(0), block.data() + 5);
	EXPECT_EQ(trampoline.do_allocate(27), block.data() + 5);
	EXPECT_EQ(trampoline.size(), 32u);
	EXPECT_EQ(log.entries(), (std::vector<LogEntry>{
	                             {"debug", "Carved => 0B / 32B (00.00%)"},
	                             {"debug", "Carved => 5B / 32B (15.62%)"},
	                             {"debug", "Carved => 5B / 32B (15.62%)"},
	                             {"debug", "Carved => 32B / 32B (100.00%)"},
	                         }));

	trampoline.drop_block();
	EXPECT_EQ(trampoline.data(), nullptr);
	EXPECT_EQ(trampoline.capacity(), 0u);
	EXPECT_EQ(trampoline.size(), 0u);
	EXPECT_TRUE(freed.empty()) << "carved bytes may be reached from patched code";
}

TEST(TrampolineBlocks, BlockOfItsOwnIsFreedOnlyWhenNothingWasCarvedFromIt)
{
	std::vector<std::uint8_t> first(16), second(16);
	std::vector<void*> freed;
	const auto deleter = [&](void* a_block, std::size_t a_capacity) {
		EXPECT_EQ(a_capacity, 16u);
		freed.push_back(a_block);
	};
	{
		SKSE::Trampoline trampoline;
		trampoline.set_block(first.data(), first.size(), deleter);
		trampoline.set_block(second.data(), second.size(), deleter);
		EXPECT_EQ(freed, std::vector<void*>{first.data()}) << "replaced before anything was carved";

		trampoline.set_block(second.data(), second.size(), deleter);
		EXPECT_EQ(freed, std::vector<void*>{first.data()}) << "handed the block it has";
		static_cast<void>(trampoline.do_allocate(1));
	}
	EXPECT_EQ(freed, std::vector<void*>{first.data()}) << "carved: kept at the end too";

	{
		SKSE::Trampoline trampoline;
		trampoline.set_block(second.data(), second.size(), deleter);
	}
	EXPECT_EQ(freed, (std::vector<void*>{first.data(), second.data()})) << "never carved: freed at the end";
}

TEST(TrampolineBlocks, ReplacedBlockOfItsOwnIsReleasedUnlessCarved)
{
	SKSE::Trampoline trampoline;
	trampoline.create(stub_block);
	const auto uncarved = address_of(trampoline.data());
	trampoline.create(stub_block);
	EXPECT_EQ(region_at(uncarved).State, static_cast<DWORD>(MEM_FREE));

	const auto carved = address_of(trampoline.data());
	static_cast<void>(trampoline.do_allocate(stub_block));
	trampoline.create(stub_block);
	EXPECT_NE(address_of(trampoline.data()), carved);
	EXPECT_TRUE(committed_executable(carved));
	EXPECT_EQ(bytes_at(carved, stub_block), std::vector<std::uint8_t>(stub_block, 0xCC));
	release(reinterpret_cast<void*>(carved));
}

TEST(TrampolineBlocks, NullBlockLeavesNothingToCarve)
{
	SKSE::Trampoline trampoline;
	trampoline.set_block(nullptr, 64);
	EXPECT_EQ(trampoline.data(), nullptr);
	EXPECT_EQ(trampoline.capacity(), 0u);
	EXPECT_EQ(trampoline.size(), 0u);
}

TEST(TrampolineBlocks, DefaultTrampolineIsOneNamedInstance)
{
	EXPECT_EQ(&SKSE::GetDefaultTrampoline(), &SKSE::GetDefaultTrampoline());
	EXPECT_EQ(SKSE::GetDefaultTrampoline().name(), "Default Trampoline");
}

// Fatal paths, one process each.

TCMWD_SCENE(trampoline_zero_size)
{
	SKSE::ReserveTrampoline(0, !args.empty() && args[0] == L"host");
	say("after", "still running");
	return 0;
}

TCMWD_SCENE(trampoline_unreachable)
{
	SKSE::GetDefaultTrampoline().create(stub_block, beyond_user_space + two_gib);
	say("after", "still running");
	return 0;
}

TCMWD_SCENE(trampoline_carve_too_much)
{
	std::vector<std::uint8_t> block(stub_block);
	SKSE::Trampoline trampoline;
	trampoline.set_block(block.data(), block.size());
	static_cast<void>(trampoline.do_allocate(stub_block - 1));
	say("first", "carved");
	static_cast<void>(trampoline.do_allocate(2));
	say("after", "still running");
	return 0;
}

TEST(TrampolineBlocks, ZeroSizeEndsTheGame)
{
	for (const auto* host : {L"own", L"host"}) {
		const auto result = run({.scene = "trampoline_zero_size", .args = {host}});
		EXPECT_EQ(result.exit_code, 1u) << result.output;
		EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"cannot create a trampoline with a zero size"});
		EXPECT_TRUE(result.said("after").empty());
	}
}

TEST(TrampolineBlocks, NoBlockInReachEndsTheGame)
{
	const auto result = run({.scene = "trampoline_unreachable"});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	EXPECT_EQ(result.logged("error"), std::vector<std::string>{query_failure_line().second});
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"failed to create trampoline"});
	EXPECT_TRUE(result.said("after").empty());
}

TEST(TrampolineBlocks, CarvingPastTheEndEndsTheGame)
{
	const auto result = run({.scene = "trampoline_carve_too_much"});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	EXPECT_EQ(result.said_once("first"), "carved");
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"Failed to handle allocation request"});
	EXPECT_TRUE(result.said("after").empty());
}
