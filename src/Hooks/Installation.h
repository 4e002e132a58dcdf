#pragma once

// The installation's second step and its log: the plugin looks at every place (CheckPatches), then
// says, patch by patch in their order, what it found and writes each patch that passed. The writes
// are reached through PatchableGame, so the logic runs against the game and against a test's
// memory map alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Hooks/PatchFindings.h"

namespace Hooks
{
	// The game as the installation writes to it.
	class PatchableGame : public GameAccess
	{
	public:
		// A fresh block that holds the stub of one call patch; false when none can be had.
		[[nodiscard]] virtual bool reserve_stub_block() noexcept = 0;
		// E8 rel32 at a_site to a stub of the block that jumps to a_destination; the stub is written
		// first. False when the site's protection could not be raised (the site is unchanged).
		[[nodiscard]] virtual bool write_call(std::uintptr_t a_site, std::uintptr_t a_destination) noexcept = 0;
		// The protected write; false when nothing was written.
		[[nodiscard]] virtual bool write_bytes(std::uintptr_t a_address, const void* a_bytes,
		                                       std::size_t a_count) noexcept = 0;
	};

	// One installation over a game: what the look found at every place, and each patch written or
	// left out, with the line that says so.
	class Installation
	{
	public:
		// Says "Hooking..." and looks at every place before anything is written.
		explicit Installation(PatchableGame& a_game) noexcept;

		// Writes the patch as its row says, when it passed its look, with the previous target in
		// the row's saved target before the place can lead to the hook; otherwise says why it stays
		// out. The no-operations go in only after the call of their function went in.
		void write(const Patch& a_patch) noexcept;

		// "...success" when every patch went in; else how many did not.
		void conclude() noexcept;

	private:
		void report(const PatchFinding& a_finding) noexcept;
		void not_written(const PatchFinding& a_finding, std::string_view a_why) noexcept;
		void function_left(const PatchFinding& a_finding) noexcept;
		void taken_over(const PatchFinding& a_finding) const noexcept;
		[[nodiscard]] bool write_call(const PatchFinding& a_finding) noexcept;
		[[nodiscard]] bool write_nops(const PatchFinding& a_finding) noexcept;
		[[nodiscard]] bool write_entry(const PatchFinding& a_finding) noexcept;

		PatchableGame& _game;
		PatchFindings _findings;
		std::array<bool, kPatchCount> _written{};
		std::size_t _missed{0};
	};

	namespace SynchronizedClipHooks
	{
		// Writes patches 1 to 4: the three calls and the no-operations.
		void Install(Installation& a_installation) noexcept;
	} // namespace SynchronizedClipHooks

	// The whole installation, from "Hooking..." to its verdict: patches 1 to 4, then the Activate
	// entry.
	void InstallPatches(PatchableGame& a_game) noexcept;
} // namespace Hooks
