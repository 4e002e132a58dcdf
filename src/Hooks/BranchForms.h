#pragma once

// The branch instructions the installation recognises at a place in the game's code: the call it
// expects (the branch writer's own E8 rel32), and the jumps with which hooking code takes a place over.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "SKSE/BranchCode.h"

namespace Hooks::detail
{
	enum class BranchKind
	{
		Call,
		Jump,
	};

	struct branch_t
	{
		BranchKind kind;
		std::uint64_t target;

		friend constexpr bool operator==(const branch_t&, const branch_t&) noexcept = default;
	};

	inline constexpr std::uint8_t call_rel32 = SKSE::detail::call_opcode;
	inline constexpr std::uint8_t jump_rel32 = 0xE9; // E9 rel32: JMP, laid out as the call
	inline constexpr std::size_t rel32_branch_size = SKSE::detail::branch5_size;

	// FF 25 disp32: JMP qword [rip+disp32], which jumps to the 8-byte address stored there.
	inline constexpr std::array<std::uint8_t, 2> jump_indirect{0xFF, 0x25};
	inline constexpr std::size_t jump_indirect_size = 6;

	// 48 B8 imm64 FF E0: MOV rax, imm64 then JMP rax.
	inline constexpr std::array<std::uint8_t, 2> move_rax{0x48, 0xB8};
	inline constexpr std::array<std::uint8_t, 2> jump_rax{0xFF, 0xE0};
	inline constexpr std::size_t jump_rax_size = 12;

	// The most bytes a recognised form takes.
	inline constexpr std::size_t longest_branch = jump_rax_size;

	[[nodiscard]] constexpr std::uint64_t read_le(std::span<const std::uint8_t> a_bytes) noexcept
	{
		std::uint64_t value = 0;
		for (std::size_t i = a_bytes.size(); i > 0; --i) {
			value = value << 8 | a_bytes[i - 1];
		}
		return value;
	}

	// Where the 5-byte branch in a_bytes, at a_at, goes.
	[[nodiscard]] constexpr std::uint64_t rel32_target(std::uint64_t a_at,
	                                                   std::span<const std::uint8_t> a_bytes) noexcept
	{
		return SKSE::detail::branch5_target(
		    a_at, SKSE::detail::decode_rel32(a_bytes.data() + SKSE::detail::branch5_rel32_offset));
	}

	// The forms whose target the bytes alone give (E8, E9, 48 B8 .. FF E0); a_bytes are the bytes at
	// a_at, as many as could be read.
	[[nodiscard]] constexpr std::optional<branch_t> decode_direct_branch(std::uint64_t a_at,
	                                                                     std::span<const std::uint8_t> a_bytes) noexcept
	{
		if (a_bytes.size() >= rel32_branch_size && (a_bytes[0] == call_rel32 || a_bytes[0] == jump_rel32)) {
			return branch_t{a_bytes[0] == call_rel32 ? BranchKind::Call : BranchKind::Jump,
			                rel32_target(a_at, a_bytes)};
		}
		if (a_bytes.size() >= jump_rax_size && a_bytes[0] == move_rax[0] && a_bytes[1] == move_rax[1] &&
		    a_bytes[10] == jump_rax[0] && a_bytes[11] == jump_rax[1]) {
			return branch_t{BranchKind::Jump, read_le(a_bytes.subspan(2, 8))};
		}
		return std::nullopt;
	}

	// The length of the jump longer than a rel32 branch that the bytes begin (FF 25, 48 B8), whether or
	// not the rest of it is there; 0 for any other bytes.
	[[nodiscard]] constexpr std::size_t long_jump_size(std::span<const std::uint8_t> a_bytes) noexcept
	{
		const auto starts = [&](const std::array<std::uint8_t, 2>& a_lead) {
			return a_bytes.size() >= a_lead.size() && a_bytes[0] == a_lead[0] && a_bytes[1] == a_lead[1];
		};
		return starts(jump_indirect) ? jump_indirect_size : starts(move_rax) ? jump_rax_size : 0;
	}

	// Where an FF 25 jump at a_at keeps its destination; absent for any other bytes.
	[[nodiscard]] constexpr std::optional<std::uint64_t>
	indirect_jump_slot(std::uint64_t a_at, std::span<const std::uint8_t> a_bytes) noexcept
	{
		if (a_bytes.size() < jump_indirect_size || a_bytes[0] != jump_indirect[0] || a_bytes[1] != jump_indirect[1]) {
			return std::nullopt;
		}
		const auto disp = SKSE::detail::decode_rel32(a_bytes.data() + jump_indirect.size());
		return a_at + jump_indirect_size + static_cast<std::uint64_t>(static_cast<std::int64_t>(disp));
	}
} // namespace Hooks::detail
