/*
 * The tests call REL::patch_memory on pages whose protection they have chosen and then read back
 * both the bytes and the protection. A successful write must change exactly the given range and
 * leave each page protected as before; a refused one must report false and change nothing.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "REL/Relocation.h"
#include "test_trampoline_memory.h"

using tcmwd::game::memory::AddressSpan;
using tcmwd::game::memory::bytes_at;
using tcmwd::game::memory::page_size;
using tcmwd::game::memory::protection_at;

namespace
{
	constexpr std::array<std::uint8_t, 5> call_bytes{0xE8, 0x01, 0x02, 0x03, 0x04};
	constexpr std::array<std::uint8_t, 8> entry_bytes{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
	const std::vector<std::uint8_t> old_bytes(16, 0x90);
} // namespace

TEST(PatchMemory, WritesUnderAnyProtectionAndSetsItBack)
{
	const DWORD protections[] = {PAGE_READONLY, PAGE_EXECUTE_READ, PAGE_READWRITE, PAGE_EXECUTE_READWRITE};
	for (const auto protection : protections) {
		SCOPED_TRACE(protection);
		const AddressSpan span{0x10000};
		// The call site has an odd address and the entry an offset divisible by 8, so both an
		// unaligned and an aligned write are covered.
		const auto call_site = span.base() + 0x101;
		const auto entry = span.base() + 0x208;
		span.place(span.base(), std::vector<std::uint8_t>(0x1000, 0x90), protection);

		EXPECT_TRUE(REL::patch_memory(call_site, call_bytes.data(), call_bytes.size()));
		EXPECT_TRUE(REL::patch_memory(entry, entry_bytes.data(), entry_bytes.size()));

		EXPECT_EQ(protection_at(span.base()), protection);
		// Seven bytes are read, one before the five written and one after, so a write that strays
		// by one in either direction shows up.
		EXPECT_EQ(bytes_at(call_site - 1, 7), (std::vector<std::uint8_t>{0x90, 0xE8, 0x01, 0x02, 0x03, 0x04, 0x90}));
		EXPECT_EQ(bytes_at(entry, 8), std::vector<std::uint8_t>(entry_bytes.begin(), entry_bytes.end()));
		EXPECT_EQ(bytes_at(entry + 8, 1), std::vector<std::uint8_t>{0x90});
	}
}

TEST(PatchMemory, RangeAcrossPagesGivesEachPageItsOwnProtectionBack)
{
	const AddressSpan span{0x10000};
	const auto boundary = span.base() + page_size();
	span.place(span.base(), std::vector<std::uint8_t>(page_size(), 0x90), PAGE_EXECUTE_READ);
	span.place(boundary, std::vector<std::uint8_t>(page_size(), 0x90), PAGE_READONLY);

	// Two of the five bytes fall on the first page and three on the second, so a single call has
	// to handle two different protections.
	EXPECT_TRUE(REL::patch_memory(boundary - 2, call_bytes.data(), call_bytes.size()));

	EXPECT_EQ(protection_at(span.base()), static_cast<DWORD>(PAGE_EXECUTE_READ));
	EXPECT_EQ(protection_at(boundary), static_cast<DWORD>(PAGE_READONLY));
	EXPECT_EQ(bytes_at(boundary - 2, 5), std::vector<std::uint8_t>(call_bytes.begin(), call_bytes.end()));
}

TEST(PatchMemory, RefusedProtectionWritesNothingAndSaysSo)
{
	const AddressSpan span{0x10000};
	// Nothing has been placed in the span yet, so its addresses are reserved without memory behind
	// them.
	EXPECT_FALSE(REL::patch_memory(span.base() + 0x10, call_bytes.data(), call_bytes.size()))
	    << "reserved pages cannot be made writable";

	// The first page could be raised but the second cannot: the first is left as it was.
	span.place(span.base(), std::vector<std::uint8_t>(page_size(), 0x90), PAGE_EXECUTE_READ);
	const auto boundary = span.base() + page_size();
	EXPECT_FALSE(REL::patch_memory(boundary - 2, call_bytes.data(), call_bytes.size()));
	// These two bytes lie on the page that could have been written, so they reveal a write that
	// was done in part.
	EXPECT_EQ(bytes_at(boundary - 2, 2), (std::vector<std::uint8_t>{0x90, 0x90}));
	EXPECT_EQ(protection_at(span.base()), static_cast<DWORD>(PAGE_EXECUTE_READ));

	// A read-only view of a section can never be made writable.
	const auto section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x1000, nullptr);
	ASSERT_NE(section, nullptr);
	auto* const view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0x1000);
	ASSERT_NE(view, nullptr);
	const auto address = reinterpret_cast<std::uintptr_t>(view);
	EXPECT_FALSE(REL::patch_memory(address, entry_bytes.data(), entry_bytes.size()));
	// Memory of a section backed by the paging file starts as zeros, so eight zeros mean that
	// nothing was written.
	EXPECT_EQ(bytes_at(address, 8), std::vector<std::uint8_t>(8, 0));
	EXPECT_EQ(protection_at(address), static_cast<DWORD>(PAGE_READONLY));
	::UnmapViewOfFile(view);
	::CloseHandle(section);
}

TEST(PatchMemory, NothingToWriteTouchesNothing)
{
	// With a length of zero the call must succeed even for address 0, which could not be written.
	EXPECT_TRUE(REL::patch_memory(0, call_bytes.data(), 0));
}
