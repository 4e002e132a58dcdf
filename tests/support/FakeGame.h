#pragma once

// A game's address space as the installation sees it, in a small memory map: regions, modules and
// the bytes put there, with the engine's code at the places the plugin patches. Its writes are
// recorded, never made, and a read of bytes no query showed readable is counted, as it would fault
// in the game.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Hooks/Installation.h"

namespace tcmwd::test
{
	namespace fake
	{
		constexpr std::uintptr_t image_base = 0x1'4000'0000;
		constexpr std::uintptr_t game_code = image_base + 0x1000;
		constexpr std::uintptr_t game_data = image_base + 0x200'0000;
		constexpr std::uintptr_t game_end = image_base + 0x400'0000;
		constexpr std::uintptr_t other_base =
		    image_base + 0x1000'0000; // within rel32 reach, as a plugin's stub must be
		constexpr std::uintptr_t other_end = other_base + 0x10'0000;
		constexpr std::uintptr_t loose_block = image_base + 0x800'0000; // committed memory of no module

		// Where the engine locations lie.
		constexpr std::uintptr_t annotations_function = image_base + 0x10'0000;
		constexpr std::uintptr_t call_a_function = image_base + 0x20'0000;
		constexpr std::uintptr_t call_b_function = image_base + 0x30'0000;
		constexpr std::uintptr_t class_table = game_data + 0x10'0000;

		constexpr std::uintptr_t annotations_site = annotations_function + Hooks::kAnnotationsPatch.offset;
		constexpr std::uintptr_t call_a_site = call_a_function + Hooks::kCallAPatch.offset;
		constexpr std::uintptr_t call_b_site = call_b_function + Hooks::kCallBPatch.offset;
		constexpr std::uintptr_t nop_site = call_a_function + Hooks::kNopPatch.offset;
		constexpr std::uintptr_t activate_entry = class_table + Hooks::kActivatePatch.offset;

		// What the game's calls and its Activate entry lead to, and another plugin's hook.
		constexpr std::uintptr_t engine_target = image_base + 0x50'0000;
		constexpr std::uintptr_t engine_activate = image_base + 0x60'0000;
		constexpr std::uintptr_t other_hook = other_base + 0x1A2B0;

		// The engine location at a_location's place in this map.
		[[nodiscard]] std::uintptr_t location_of(const Hooks::PluginId& a_location) noexcept;

		// "SkyrimSE.exe+0x..." for an address of the game, as the plugin's lines name it.
		[[nodiscard]] std::string game(std::uintptr_t a_address);
	} // namespace fake

	class FakeGame final : public Hooks::PatchableGame
	{
	public:
		// The game's code in place: an E8 to the engine's target at each call site, the engine's own
		// instruction at the no-operation site and its Activate in the entry.
		FakeGame();

		void put(std::uintptr_t a_at, std::vector<std::uint8_t> a_bytes);
		// A rel32 branch with a_opcode (E8, E9) at a_at to a_target.
		void put_call(std::uintptr_t a_at, std::uint8_t a_opcode, std::uintptr_t a_target);
		void put_pointer(std::uintptr_t a_at, std::uint64_t a_value);
		// Changes the protection of the region that holds a_at.
		void protect(std::uintptr_t a_at, std::uint32_t a_protect);
		// Puts an engine location elsewhere, for every patch that lies in it.
		void move(const Hooks::PluginId& a_location, std::uintptr_t a_to);

		Hooks::EnginePlaces places() noexcept override { return placed; }
		REL::vm::query_t query(std::uintptr_t a_address) const noexcept override;
		std::optional<REL::vm::module_t> module_at(std::uintptr_t a_address) const noexcept override;
		std::uintptr_t game_base() const noexcept override { return fake::image_base; }
		void read(std::uintptr_t a_address, void* a_to, std::size_t a_count) const noexcept override;
		bool reserve_stub_block() noexcept override;
		bool write_call(std::uintptr_t a_site, std::uintptr_t a_destination) noexcept override;
		bool write_bytes(std::uintptr_t a_address, const void* a_bytes, std::size_t a_count) noexcept override;

		// A destination of a call, by the hook's name.
		[[nodiscard]] static std::string name(std::uintptr_t a_destination);

		Hooks::EnginePlaces placed;
		std::vector<REL::vm::region_t> regions;
		std::map<std::uintptr_t, std::uint8_t> bytes;
		std::vector<std::uintptr_t> locked; // places whose protection cannot be raised
		bool blocks{true};                  // a stub block can be had

		mutable std::size_t queries{0};
		mutable std::vector<std::uintptr_t> unsafeReads;
		// "reserve", "call 0x... -> HookedCallA (saved A 0x..., B 0x...)", "bytes 0x...: 9090909090", in order.
		std::vector<std::string> effects;
	};
} // namespace tcmwd::test
