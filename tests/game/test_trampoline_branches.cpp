#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineSpace.h"
#include "SKSE/BranchCode.h"
#include "SKSE/Trampoline.h"
#include "Scene.h"
#include "tcmwd/LittleEndian.h"
#include "test_trampoline_memory.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::memory::AddressSpan;
using tcmwd::game::memory::bytes_at;
using tcmwd::game::memory::protection_at;
using tcmwd::game::memory::region_at;

namespace
{
	constexpr std::size_t stub_size = SKSE::detail::absolute_jump_size;
	constexpr std::uint64_t destination = 0x0123'4567'89AB'CDEF;
	constexpr std::uint64_t other_destination = 0x7FFE'1234'5678;
	const std::vector<std::uint8_t> destination_stub{0xFF, 0x25, 0x00, 0x00, 0x00, 0x00, 0xEF,
	                                                 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};

	// E8 with the displacement -16: a call to 11 bytes before the call.
	constexpr std::array<std::uint8_t, 5> call_back_16{0xE8, 0xF0, 0xFF, 0xFF, 0xFF};
	constexpr std::array<std::uint8_t, 5> no_ops{0x90, 0x90, 0x90, 0x90, 0x90};

	std::uintptr_t address_of(const void* a_pointer)
	{
		return reinterpret_cast<std::uintptr_t>(a_pointer);
	}

	// Where the rel32 branch at a site goes.
	std::uintptr_t target_of(std::uintptr_t a_site)
	{
		const auto rel32 = bytes_at(a_site + SKSE::detail::branch5_rel32_offset, sizeof(std::int32_t));
		return SKSE::detail::branch5_target(a_site, tcmwd::load_le<std::int32_t>(rel32.data()));
	}

	std::vector<std::uint8_t> call_to(std::uintptr_t a_site, std::uintptr_t a_target)
	{
		const auto code = SKSE::detail::encode_branch5(
		    SKSE::detail::call_opcode, static_cast<std::int32_t>(static_cast<std::int64_t>(a_target - (a_site + 5))));
		return {code.begin(), code.end()};
	}

	// A site and a one-stub block exactly a_distance from the end of the site's instruction,
	// placed in a span of address space reserved around them.
	struct ReachFixture
	{
		static constexpr std::size_t span_size = 0x1'0010'0000;
		static constexpr std::uintptr_t site_offset = 0x8008'0000;

		explicit ReachFixture(std::int64_t a_distance)
		    : span(span_size), site(span.base() + site_offset),
		      block(site + 5 + static_cast<std::uintptr_t>(a_distance))
		{
			span.place(site, no_ops, PAGE_EXECUTE_READ);
			span.commit(block, stub_size);
			trampoline.set_block(reinterpret_cast<void*>(block), stub_size);
		}

		AddressSpan span;
		std::uintptr_t site;
		std::uintptr_t block;
		SKSE::Trampoline trampoline;
	};
} // namespace

TEST(TrampolineBranches, CallGoesThroughAStubThatJumpsToTheDestination)
{
	const AddressSpan span{0x20000};
	const auto site = span.base() + 0x123;
	const auto block = span.base() + 0x10000;
	span.place(site, call_back_16, PAGE_EXECUTE_READ);
	span.commit(block, 2 * stub_size);
	SKSE::Trampoline trampoline;
	trampoline.set_block(reinterpret_cast<void*>(block), 2 * stub_size);

	const auto patch = trampoline.write_5call(site, destination);

	EXPECT_EQ(patch.previous, site - 11);
	EXPECT_TRUE(patch.written);
	EXPECT_EQ(bytes_at(site, 5), call_to(site, block));
	EXPECT_EQ(bytes_at(block, stub_size), destination_stub);
	EXPECT_EQ(bytes_at(block + stub_size, stub_size), std::vector<std::uint8_t>(stub_size, 0xCC));
	EXPECT_EQ(trampoline.size(), stub_size);
	EXPECT_EQ(protection_at(site), static_cast<DWORD>(PAGE_EXECUTE_READ)) << "the site's protection as it was";
	EXPECT_EQ(protection_at(block), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
}

TEST(TrampolineBranches, BranchesToOneDestinationShareOneStubUntilTheBlockIsReplaced)
{
	const AddressSpan span{0x30000};
	const std::array sites{span.base() + 0x100, span.base() + 0x200, span.base() + 0x300};
	for (const auto site : sites) {
		span.place(site, no_ops, PAGE_EXECUTE_READ);
	}
	const auto first_block = span.base() + 0x10000;
	const auto second_block = span.base() + 0x20000;
	span.commit(first_block, 3 * stub_size);
	span.commit(second_block, 3 * stub_size);
	SKSE::Trampoline trampoline;
	trampoline.set_block(reinterpret_cast<void*>(first_block), 3 * stub_size);

	EXPECT_TRUE(trampoline.write_5branch(sites[0], destination, 0xE8));
	EXPECT_TRUE(trampoline.write_5branch(sites[1], destination, 0xE9));
	EXPECT_EQ(trampoline.size(), stub_size);
	EXPECT_EQ(target_of(sites[0]), first_block);
	EXPECT_EQ(target_of(sites[1]), first_block);
	EXPECT_EQ(bytes_at(sites[1], 1), std::vector<std::uint8_t>{0xE9}) << "the opcode is the caller's";

	EXPECT_TRUE(trampoline.write_5branch(sites[2], other_destination, 0xE8));
	EXPECT_EQ(trampoline.size(), 2 * stub_size);
	EXPECT_EQ(target_of(sites[2]), first_block + stub_size);
	EXPECT_EQ(bytes_at(first_block, stub_size), destination_stub);

	// A new block knows no stubs of the old one.
	trampoline.set_block(reinterpret_cast<void*>(second_block), 3 * stub_size);
	EXPECT_EQ(trampoline.size(), 0u);
	EXPECT_TRUE(trampoline.write_5branch(sites[0], destination, 0xE8));
	EXPECT_EQ(trampoline.size(), stub_size);
	EXPECT_EQ(target_of(sites[0]), second_block);
	EXPECT_EQ(bytes_at(second_block, stub_size), destination_stub);
}

TEST(TrampolineBranches, FarthestStubsEitherWayAreInReach)
{
	for (const std::int64_t distance : {std::int64_t{INT32_MAX}, std::int64_t{INT32_MIN}}) {
		SCOPED_TRACE(distance);
		ReachFixture fixture{distance};
		EXPECT_TRUE(fixture.trampoline.write_5branch(fixture.site, destination, 0xE8));
		EXPECT_EQ(bytes_at(fixture.site, 5), call_to(fixture.site, fixture.block));
		EXPECT_EQ(target_of(fixture.site), fixture.block);
		EXPECT_EQ(bytes_at(fixture.block, stub_size), destination_stub);
	}
}

// ARGS: the distance from the end of the site's instruction to the stub, in decimal.
TCMWD_SCENE(trampoline_branch_out_of_reach)
{
	ReachFixture fixture{std::stoll(args.at(0))};
	say("before", "branch");
	static_cast<void>(fixture.trampoline.write_5branch(fixture.site, destination, 0xE8));
	say("after", "still running");
	return 0;
}

TEST(TrampolineBranches, StubOutOfReachEndsTheGame)
{
	for (const auto* distance : {L"2147483648", L"-2147483649"}) {
		SCOPED_TRACE(tcmwd::game::narrow(distance));
		const auto result = run({.scene = "trampoline_branch_out_of_reach", .args = {distance}});
		EXPECT_EQ(result.exit_code, 1u) << result.output;
		EXPECT_EQ(result.said_once("before"), "branch");
		EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"displacement is out of range"});
		EXPECT_TRUE(result.said("after").empty());
	}
}

TEST(TrampolineBranches, SiteThatCannotBeMadeWritableKeepsItsCallButGetsItsStub)
{
	// Two views of one section: a writable one to put the call there, a read-only one as the site.
	const auto section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x1000, nullptr);
	ASSERT_NE(section, nullptr);
	auto* const writable = static_cast<std::uint8_t*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0x1000));
	auto* const readable = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0x1000);
	ASSERT_NE(writable, nullptr);
	ASSERT_NE(readable, nullptr);
	std::copy(call_back_16.begin(), call_back_16.end(), writable + 0x40);
	const auto site = address_of(readable) + 0x40;

	SKSE::Trampoline trampoline;
	trampoline.create(2 * stub_size, site);
	const auto block = address_of(trampoline.data());

	const auto patch = trampoline.write_5call(site, destination);
	EXPECT_FALSE(patch.written);
	EXPECT_EQ(patch.previous, site - 11) << "still what the unchanged call reaches";
	EXPECT_EQ(bytes_at(site, 5), std::vector<std::uint8_t>(call_back_16.begin(), call_back_16.end()));
	EXPECT_EQ(protection_at(site), static_cast<DWORD>(PAGE_READONLY));
	EXPECT_EQ(bytes_at(block, stub_size), destination_stub);
	EXPECT_EQ(trampoline.size(), stub_size);
	EXPECT_FALSE(trampoline.write_5call(site, destination).written);
	EXPECT_EQ(trampoline.size(), stub_size) << "the stub stays cached";

	// A page that is only reserved cannot be raised either.
	const AddressSpan span{0x10000};
	SKSE::Trampoline near_span;
	near_span.create(stub_size, span.base());
	EXPECT_FALSE(near_span.write_5branch(span.base() + 0x10, destination, 0xE8));
	EXPECT_EQ(bytes_at(address_of(near_span.data()), stub_size), destination_stub);
	EXPECT_EQ(region_at(span.base()).State, static_cast<DWORD>(MEM_RESERVE));

	::UnmapViewOfFile(readable);
	::UnmapViewOfFile(writable);
	::CloseHandle(section);
}
