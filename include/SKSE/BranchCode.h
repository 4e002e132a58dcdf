#pragma once

// The machine code the branch writer puts into the game and into its trampoline: the short relative
// branch at the patched site and the absolute jump it lands on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace SKSE::detail
{
	inline constexpr std::uint8_t call_opcode = 0xE8; // CALL rel32

	// opcode, then rel32 little-endian, counted from the end of the instruction
	using branch5_t = std::array<std::uint8_t, 5>;
	static_assert(sizeof(branch5_t) == 5);
	inline constexpr std::size_t branch5_size = std::tuple_size_v<branch5_t>;
	inline constexpr std::size_t branch5_rel32_offset = sizeof(std::uint8_t); // after the opcode

	// FF 25 00000000 (JMP qword [rip+0]), then the 8-byte destination it jumps through, little-endian
	using absolute_jump_t = std::array<std::uint8_t, 14>;
	static_assert(sizeof(absolute_jump_t) == 14);
	inline constexpr std::size_t absolute_jump_size = std::tuple_size_v<absolute_jump_t>;

	// The rel32 of a branch whose next instruction is at a_next and that reaches a_target; absent
	// when the distance does not fit in a signed 32-bit value.
	[[nodiscard]] constexpr std::optional<std::int32_t> rel32_between(std::uint64_t a_next,
	                                                                  std::uint64_t a_target) noexcept
	{
		// The unsigned difference wraps to the two's complement of the signed distance.
		const auto distance = static_cast<std::int64_t>(a_target - a_next);
		if (distance < INT32_MIN || distance > INT32_MAX) {
			return std::nullopt;
		}
		return static_cast<std::int32_t>(distance);
	}

	[[nodiscard]] constexpr branch5_t encode_branch5(std::uint8_t a_opcode, std::int32_t a_rel32) noexcept
	{
		const auto bits = static_cast<std::uint32_t>(a_rel32);
		return {a_opcode, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
		        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
	}

	[[nodiscard]] constexpr absolute_jump_t encode_absolute_jump(std::uint64_t a_destination) noexcept
	{
		absolute_jump_t code{0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
		for (std::size_t i = 0; i < sizeof(a_destination); ++i) {
			code[6 + i] = static_cast<std::uint8_t>(a_destination >> (8 * i));
		}
		return code;
	}

	// The signed rel32 stored little-endian in the four bytes at a_bytes.
	[[nodiscard]] constexpr std::int32_t decode_rel32(const std::uint8_t* a_bytes) noexcept
	{
		const auto bits = static_cast<std::uint32_t>(a_bytes[0]) | static_cast<std::uint32_t>(a_bytes[1]) << 8 |
		                  static_cast<std::uint32_t>(a_bytes[2]) << 16 | static_cast<std::uint32_t>(a_bytes[3]) << 24;
		return static_cast<std::int32_t>(bits);
	}

	// Where a 5-byte branch at a_site with this rel32 goes.
	[[nodiscard]] constexpr std::uint64_t branch5_target(std::uint64_t a_site, std::int32_t a_rel32) noexcept
	{
		return a_site + branch5_size + static_cast<std::uint64_t>(static_cast<std::int64_t>(a_rel32));
	}
} // namespace SKSE::detail
