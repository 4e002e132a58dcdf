#pragma once

// The protected write: bytes into the game's code or read-only data, under a page protection
// raised for the copy and set back after it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace REL
{
	// Copies a_count bytes to a_address. A rel32 branch goes as a dword store then a byte store, a
	// pointer as one store. False when the protection could not be raised: then nothing was written.
	[[nodiscard]] bool patch_memory(std::uintptr_t a_address, const void* a_bytes, std::size_t a_count) noexcept;

	[[nodiscard]] inline bool patch_memory(std::uintptr_t a_address, std::span<const std::byte> a_bytes) noexcept
	{
		return patch_memory(a_address, a_bytes.data(), a_bytes.size());
	}
} // namespace REL
