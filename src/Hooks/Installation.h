#pragma once

// The installation's second step and its log: the plugin looks at every place (CheckPatches), says
// what it found, and then writes each patch that passed, in order. The writes are reached through
// PatchableGame, so the logic runs against the game and against a test's memory map alike.

#include <cstddef>
#include <cstdint>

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

	// Checks and writes the five patches, storing the previous targets the hooks call, and logs
	// from "Hooking..." to its verdict.
	void InstallPatches(PatchableGame& a_game) noexcept;
} // namespace Hooks
