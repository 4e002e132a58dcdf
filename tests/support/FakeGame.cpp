/*
 * Answers the installation's questions from a list of regions and a sparse map of bytes, and
 * records its writes as text in effects. A read checks the region of each byte through query
 * before it copies. Writes leave the byte map alone, so a later read still returns the old bytes.
 * The map is changed with put, protect and move, and a write fails when its address is listed in
 * locked.
 */
#include "FakeGame.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "Hooks/LogHooks.h"
#include "Hooks/SynchronizedClipHooks.h"

namespace tcmwd::test
{
	namespace vm = REL::vm;
	using namespace fake;

	namespace
	{
		template <class F> std::uintptr_t code_address(F* a_function)
		{
			return reinterpret_cast<std::uintptr_t>(a_function);
		}
	} // namespace

	std::uintptr_t fake::location_of(const Hooks::PluginId& a_location) noexcept
	{
		if (a_location == Hooks::kAnnotationsPatch.location) {
			return annotations_function;
		}
		if (a_location == Hooks::kCallAPatch.location) {
			return call_a_function;
		}
		if (a_location == Hooks::kCallBPatch.location) {
			return call_b_function;
		}
		if (a_location == Hooks::kActivatePatch.location) {
			return class_table;
		}
		return 0;
	}

	std::string fake::game(std::uintptr_t a_address)
	{
		return fmt::format("SkyrimSE.exe+0x{:X}", a_address - image_base);
	}

	FakeGame::FakeGame() : placed(Hooks::PlacesOf(&location_of))
	{
		// query takes the first region that holds an address, so one inserted at the front
		// overrides these.
		regions = {
		    {image_base, game_code - image_base, vm::state_commit, vm::protect_readonly},
		    {game_code, game_data - game_code, vm::state_commit, vm::protect_execute_read},
		    {game_data, game_end - game_data, vm::state_commit, vm::protect_readonly},
		    {loose_block, 0x1000, vm::state_commit, vm::protect_execute_readwrite},
		    {other_base, other_end - other_base, vm::state_commit, vm::protect_execute_read},
		};
		put_call(annotations_site, 0xE8, engine_target);
		put_call(call_a_site, 0xE8, engine_target);
		put_call(call_b_site, 0xE8, engine_target);
		put(nop_site, {0xBB, 0x4F, 0x4F, 0x4F, 0x4F});
		put_pointer(activate_entry, engine_activate);
	}

	void FakeGame::put(std::uintptr_t a_at, std::vector<std::uint8_t> a_bytes)
	{
		for (std::size_t i = 0; i < a_bytes.size(); ++i) {
			bytes[a_at + i] = a_bytes[i];
		}
	}

	void FakeGame::put_call(std::uintptr_t a_at, std::uint8_t a_opcode, std::uintptr_t a_target)
	{
		// The distance counts from the end of the five-byte instruction: from 0x1000 to 0x1200 it
		// is 0x1FB, stored as FB 01 00 00. A target below the site wraps to its two's complement.
		const auto rel32 = static_cast<std::uint32_t>(a_target - (a_at + 5));
		put(a_at, {a_opcode, static_cast<std::uint8_t>(rel32), static_cast<std::uint8_t>(rel32 >> 8),
		           static_cast<std::uint8_t>(rel32 >> 16), static_cast<std::uint8_t>(rel32 >> 24)});
	}

	void FakeGame::put_pointer(std::uintptr_t a_at, std::uint64_t a_value)
	{
		std::vector<std::uint8_t> value;
		for (int i = 0; i < 8; ++i) {
			value.push_back(static_cast<std::uint8_t>(a_value >> (8 * i)));
		}
		put(a_at, value);
	}

	void FakeGame::protect(std::uintptr_t a_at, std::uint32_t a_protect)
	{
		for (auto& region : regions) {
			// Subtracting the base, rather than adding the size to it, keeps the test from
			// overflowing. Where regions overlap, all that hold the address change.
			if (a_at >= region.base && a_at - region.base < region.size) {
				region.protect = a_protect;
			}
		}
	}

	// Only the recorded places change; bytes already put at the old address stay there, so the new
	// one needs its own.
	void FakeGame::move(const Hooks::PluginId& a_location, std::uintptr_t a_to)
	{
		for (const auto& patch : Hooks::kPatches) {
			if (patch.location == a_location) {
				placed[patch].location = a_to;
			}
		}
	}

	vm::query_t FakeGame::query(std::uintptr_t a_address) const noexcept
	{
		// read comes through here for each byte it checks, so the count grows with reads as well.
		++queries;
		// A region put in front takes its pages out of those it overlaps, as the system's map has
		// one region per run of pages alike.
		for (auto found = regions.begin(); found != regions.end(); ++found) {
			if (a_address < found->base || a_address - found->base >= found->size) {
				continue;
			}
			auto region = *found;
			// No earlier region holds the address, or the search would have stopped at it, so each
			// lies wholly above or below. One above cuts the end, one below raises the base: with
			// 0x2000 to 0x3000 in front of 0x1000 to 0x5000, address 0x3800 yields 0x3000 to
			// 0x5000 and 0x1800 yields 0x1000 to 0x2000.
			for (auto earlier = regions.begin(); earlier != found; ++earlier) {
				const auto end = region.base + region.size;
				if (earlier->base > a_address && earlier->base < end) {
					region.size = earlier->base - region.base;
				}
				const auto earlierEnd = earlier->base + earlier->size;
				if (earlierEnd <= a_address && earlierEnd > region.base) {
					// The size must shrink first, as it is computed from the old base.
					region.size -= earlierEnd - region.base;
					region.base = earlierEnd;
				}
			}
			return {region, 0};
		}
		// Everything else is free, up to the next region.
		return {vm::region_t{a_address - a_address % 0x1000, 0x1000, vm::state_free, vm::protect_noaccess}, 0};
	}

	std::optional<vm::module_t> FakeGame::module_at(std::uintptr_t a_address) const noexcept
	{
		if (a_address >= image_base && a_address < game_end) {
			return vm::module_t{"SkyrimSE.exe", image_base};
		}
		if (a_address >= other_base && a_address < other_end) {
			return vm::module_t{"OtherPlugin.dll", other_base};
		}
		return std::nullopt;
	}

	void FakeGame::read(std::uintptr_t a_address, void* a_to, std::size_t a_count) const noexcept
	{
		// Reading what no query showed readable would fault in the game: every byte handed out counts.
		for (std::size_t i = 0; i < a_count; ++i) {
			const auto region = query(a_address + i).region;
			if (!region || !vm::is_readable(*region)) {
				// Only the first unreadable address of a read is recorded, and the copy below
				// still runs for the whole count.
				unsafeReads.push_back(a_address + i);
				break;
			}
		}
		auto* to = static_cast<std::uint8_t*>(a_to);
		for (std::size_t i = 0; i < a_count; ++i) {
			const auto found = bytes.find(a_address + i);
			to[i] = found == bytes.end() ? 0xCC : found->second;
		}
	}

	bool FakeGame::reserve_stub_block() noexcept
	{
		// The attempt is recorded even when blocks makes it fail.
		effects.push_back("reserve");
		return blocks;
	}

	bool FakeGame::write_call(std::uintptr_t a_site, std::uintptr_t a_destination) noexcept
	{
		// The saved addresses are taken at the moment of the write, so the text shows whether they
		// were stored before the site changed. A locked site is recorded too, then reported as
		// failed.
		effects.push_back(fmt::format("call 0x{:X} -> {} (saved A 0x{:X}, B 0x{:X})", a_site, name(a_destination),
		                              Hooks::SynchronizedClipHooks::savedCallA,
		                              Hooks::SynchronizedClipHooks::savedCallB));
		return std::find(locked.begin(), locked.end(), a_site) == locked.end();
	}

	bool FakeGame::write_bytes(std::uintptr_t a_address, const void* a_bytes, std::size_t a_count) noexcept
	{
		std::string text;
		for (std::size_t i = 0; i < a_count; ++i) {
			text += fmt::format("{:02X}", static_cast<const std::uint8_t*>(a_bytes)[i]);
		}
		// A full pointer written to the Activate entry is compared with the hook and shown as a
		// fixed text on a match; any other value stays as hex bytes.
		if (a_address == activate_entry && a_count == sizeof(std::uint64_t)) {
			std::uint64_t value = 0;
			std::memcpy(&value, a_bytes, sizeof(value));
			text =
			    value == code_address(&Hooks::LogHooks::BSSynchronizedClipGenerator_Activate) ? "Activate hook" : text;
			text += fmt::format(" (saved 0x{:X})", Hooks::LogHooks::savedActivate);
		}
		effects.push_back(fmt::format("bytes 0x{:X}: {}", a_address, text));
		return std::find(locked.begin(), locked.end(), a_address) == locked.end();
	}

	std::string FakeGame::name(std::uintptr_t a_destination)
	{
		using namespace Hooks::SynchronizedClipHooks;
		// Hook addresses vary between builds, so known ones become names that a test can compare.
		if (a_destination == code_address(&AnnotationsToTriggers)) {
			return "AnnotationsToTriggers";
		}
		if (a_destination == code_address(&HookedCallA)) {
			return "HookedCallA";
		}
		if (a_destination == code_address(&HookedCallB)) {
			return "HookedCallB";
		}
		return fmt::format("0x{:X}", a_destination);
	}
} // namespace tcmwd::test
