#pragma once

// The installation's logic: it looks at every place it is to patch, reports what it found (other
// plugins' hooks, code that is not what the plugin was made for), and then writes each patch that
// passed, in order. The game's memory is reached through GameAccess, so the logic runs against
// the game and against a test's memory map alike.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "REL/VirtualMemory.h"

namespace Hooks
{
	// Where the patches go; 0 where an engine location resolves to nothing.
	struct EnginePlaces
	{
		std::uintptr_t annotationsFunction{0};
		std::uintptr_t callAFunction{0};
		std::uintptr_t callBFunction{0};
		std::uintptr_t classTable{0};
		// Offsets inside the functions.
		std::uintptr_t annotationsSite{0};
		std::uintptr_t callASite{0};
		std::uintptr_t callBSite{0};
		std::uintptr_t nopSite{0};
	};

	class GameAccess
	{
	public:
		virtual ~GameAccess() = default;

		// Resolves the engine locations; asked once, after the installation's first line.
		[[nodiscard]] virtual EnginePlaces places() noexcept = 0;

		[[nodiscard]] virtual REL::vm::query_t query(std::uintptr_t a_address) const noexcept = 0;
		[[nodiscard]] virtual std::optional<REL::vm::module_t> module_at(std::uintptr_t a_address) const noexcept = 0;
		// The image base of the game executable.
		[[nodiscard]] virtual std::uintptr_t game_base() const noexcept = 0;
		// Copies bytes that a query has shown readable.
		virtual void read(std::uintptr_t a_address, void* a_to, std::size_t a_count) const noexcept = 0;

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
	void InstallPatches(GameAccess& a_game) noexcept;
} // namespace Hooks
