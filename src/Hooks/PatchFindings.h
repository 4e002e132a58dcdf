#pragma once

// The installation's first step: a look at every place the plugin patches, before anything is
// written. It says per patch whether the patch can go in and, if not, why, with what the place
// holds and who else holds it. It logs nothing and writes nothing; the game is reached through
// GameAccess alone, so the plugin runs it over the running game, the checker over an executable
// file and the tests over a memory map of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Hooks/Patches.h"
#include "REL/VirtualMemory.h"

namespace Hooks
{
	// The game as the look at the places sees it: where they are, what memory holds them, and
	// their bytes.
	class GameAccess
	{
	public:
		virtual ~GameAccess() = default;

		// Resolves the engine locations; asked once, at the start of the look.
		[[nodiscard]] virtual EnginePlaces places() noexcept = 0;

		[[nodiscard]] virtual REL::vm::query_t query(std::uintptr_t a_address) const noexcept = 0;
		[[nodiscard]] virtual std::optional<REL::vm::module_t> module_at(std::uintptr_t a_address) const noexcept = 0;
		// The image base of the game executable.
		[[nodiscard]] virtual std::uintptr_t game_base() const noexcept = 0;
		// Copies bytes that a query has shown readable.
		virtual void read(std::uintptr_t a_address, void* a_to, std::size_t a_count) const noexcept = 0;
	};

	enum class Finding : std::uint8_t
	{
		passed,
		no_location,      // its engine location resolves to address 0
		unreadable,       // its bytes cannot be read
		not_expected,     // the bytes there are not the expected call
		call_to_no_code,  // an E8 there leads to memory that holds no code
		held_by_jump,     // another plugin holds the place with a jump
		long_instruction, // the no-operations would cut an instruction of more than five bytes in two
		function_left,    // the no-operations lie in the function of call A, which did not pass
		entry_empty,      // the entry holds 0
		entry_not_code,   // the entry leads to memory that holds no code
	};
	// The last finding: a finding added after it moves this along.
	inline constexpr Finding kLastFinding = Finding::entry_not_code;

	// How the place held another plugin's code when the look found it there.
	enum class Holding : std::uint8_t
	{
		none,
		call,
		jump,
	};

	// The most bytes of a place the look keeps: the longest branch form it recognises.
	inline constexpr std::size_t kFoundBytes = 12;

	struct PatchFinding
	{
		Patch patch;
		Finding finding{Finding::no_location};
		// The site or the table entry; 0 when the engine location resolves to 0.
		std::uintptr_t address{0};
		// What the place leads to: the call's or branch's target, or the entry's value; 0 when it
		// leads nowhere the look could read.
		std::uint64_t previous{0};
		// Another plugin's code the place leads to (through one stub, when it lands on one); absent
		// when the place leads into the game or nowhere.
		std::optional<std::uint64_t> holder;
		Holding holding{Holding::none};
		// The bytes found at the place, as many as were read.
		std::array<std::uint8_t, kFoundBytes> bytes{};
		std::size_t byteCount{0};

		[[nodiscard]] bool passed() const noexcept { return finding == Finding::passed; }
		[[nodiscard]] std::span<const std::uint8_t> found() const noexcept { return {bytes.data(), byteCount}; }
	};

	using PatchFindings = std::array<PatchFinding, kPatchCount>;

	// Looks at every place; one finding per patch, in the order of kPatches. Patch 4 passes only
	// when patch 2 does.
	[[nodiscard]] PatchFindings CheckPatches(GameAccess& a_game) noexcept;

	// "<module>+0x<offset>", as a player finds it in a crash report, or "memory of no module at
	// 0x<address>".
	[[nodiscard]] std::string PlaceName(const GameAccess& a_game, std::uint64_t a_address);
} // namespace Hooks
