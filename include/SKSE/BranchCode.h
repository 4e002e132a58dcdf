#pragma once

// The x86-64 branch forms in the game's code: the short relative branch that the branch writer puts
// at a patched site and the absolute jump of its trampoline stub it lands on, and the jumps with
// which other hooking code takes a place over. Each form's layout, its encoder where the plugin
// writes it, and the decoder that tells where a form found in the game leads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tcmwd/LittleEndian.h"

namespace SKSE::detail
{
	enum class BranchKind
	{
		Call,
		Jump,
	};

	// A branch found in the game's code, and where it leads.
	struct Branch
	{
		BranchKind kind;
		std::uint64_t target;

		friend constexpr bool operator==(const Branch&, const Branch&) noexcept = default;
	};

	// E8 rel32 (CALL) and E9 rel32 (JMP): the opcode, then the signed distance from the end of the
	// instruction.
	inline constexpr std::uint8_t call_opcode = 0xE8;
	inline constexpr std::uint8_t jump_opcode = 0xE9;
	using Branch5Code = std::array<std::uint8_t, 5>;
	inline constexpr std::size_t branch5_size = std::tuple_size_v<Branch5Code>;
	inline constexpr std::size_t branch5_opcode_offset = 0;
	inline constexpr std::size_t branch5_rel32_offset = branch5_opcode_offset + sizeof(std::uint8_t);
	static_assert(branch5_rel32_offset + sizeof(std::int32_t) == branch5_size);

	// FF 25 disp32: JMP qword [rip+disp32], which jumps to the 8-byte address stored at the distance
	// from its end.
	inline constexpr std::array<std::uint8_t, 2> indirect_jump_opcode{0xFF, 0x25};
	inline constexpr std::size_t indirect_jump_disp32_offset = indirect_jump_opcode.size();
	inline constexpr std::size_t indirect_jump_size = 6;
	static_assert(indirect_jump_disp32_offset + sizeof(std::int32_t) == indirect_jump_size);

	// The trampoline's stub: an FF 25 jump with a distance of 0, then the 8-byte destination it
	// jumps through.
	using AbsoluteJumpCode = std::array<std::uint8_t, 14>;
	inline constexpr std::size_t absolute_jump_size = std::tuple_size_v<AbsoluteJumpCode>;
	inline constexpr std::size_t absolute_jump_destination_offset = indirect_jump_size;
	static_assert(absolute_jump_destination_offset + sizeof(std::uint64_t) == absolute_jump_size);

	// 48 B8 imm64 FF E0: MOV rax, imm64, then JMP rax.
	inline constexpr std::array<std::uint8_t, 2> rax_jump_move_opcode{0x48, 0xB8};
	inline constexpr std::size_t rax_jump_imm64_offset = rax_jump_move_opcode.size();
	inline constexpr std::array<std::uint8_t, 2> rax_jump_jump_opcode{0xFF, 0xE0};
	inline constexpr std::size_t rax_jump_jump_offset = rax_jump_imm64_offset + sizeof(std::uint64_t);
	inline constexpr std::size_t rax_jump_size = 12;
	static_assert(rax_jump_jump_offset + rax_jump_jump_opcode.size() == rax_jump_size);

	// The most bytes a form found in the game takes.
	inline constexpr std::size_t longest_branch = rax_jump_size;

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

	[[nodiscard]] constexpr Branch5Code encode_branch5(std::uint8_t a_opcode, std::int32_t a_rel32) noexcept
	{
		Branch5Code code{};
		code[branch5_opcode_offset] = a_opcode;
		tcmwd::store_le(code.data() + branch5_rel32_offset, a_rel32);
		return code;
	}

	[[nodiscard]] constexpr AbsoluteJumpCode encode_absolute_jump(std::uint64_t a_destination) noexcept
	{
		AbsoluteJumpCode code{indirect_jump_opcode[0], indirect_jump_opcode[1]}; // distance 0
		tcmwd::store_le(code.data() + absolute_jump_destination_offset, a_destination);
		return code;
	}

	// Where a 5-byte branch at a_site with this rel32 goes.
	[[nodiscard]] constexpr std::uint64_t branch5_target(std::uint64_t a_site, std::int32_t a_rel32) noexcept
	{
		return a_site + branch5_size + static_cast<std::uint64_t>(static_cast<std::int64_t>(a_rel32));
	}

	// The decoders take the bytes at a_at, as many as could be read; a form cut short is not one.

	// An E8 or E9 branch.
	[[nodiscard]] constexpr std::optional<Branch> decode_branch5(std::uint64_t a_at,
	                                                             std::span<const std::uint8_t> a_code) noexcept
	{
		if (a_code.size() < branch5_size ||
		    (a_code[branch5_opcode_offset] != call_opcode && a_code[branch5_opcode_offset] != jump_opcode)) {
			return std::nullopt;
		}
		const auto rel32 = tcmwd::load_le<std::int32_t>(a_code.data() + branch5_rel32_offset);
		return Branch{a_code[branch5_opcode_offset] == call_opcode ? BranchKind::Call : BranchKind::Jump,
		              branch5_target(a_at, rel32)};
	}

	// A 48 B8 .. FF E0 jump.
	[[nodiscard]] constexpr std::optional<Branch> decode_rax_jump(std::span<const std::uint8_t> a_code) noexcept
	{
		const auto holds = [&](std::size_t a_offset, const std::array<std::uint8_t, 2>& a_opcode) {
			return a_code[a_offset] == a_opcode[0] && a_code[a_offset + 1] == a_opcode[1];
		};
		if (a_code.size() < rax_jump_size || !holds(0, rax_jump_move_opcode) ||
		    !holds(rax_jump_jump_offset, rax_jump_jump_opcode)) {
			return std::nullopt;
		}
		return Branch{BranchKind::Jump, tcmwd::load_le<std::uint64_t>(a_code.data() + rax_jump_imm64_offset)};
	}

	// The forms whose target the bytes alone give (E8, E9, 48 B8 .. FF E0).
	[[nodiscard]] constexpr std::optional<Branch> decode_direct_branch(std::uint64_t a_at,
	                                                                   std::span<const std::uint8_t> a_code) noexcept
	{
		if (const auto branch = decode_branch5(a_at, a_code)) {
			return branch;
		}
		return decode_rax_jump(a_code);
	}

	// Where an FF 25 jump keeps its destination.
	[[nodiscard]] constexpr std::optional<std::uint64_t>
	indirect_jump_slot(std::uint64_t a_at, std::span<const std::uint8_t> a_code) noexcept
	{
		if (a_code.size() < indirect_jump_size || a_code[0] != indirect_jump_opcode[0] ||
		    a_code[1] != indirect_jump_opcode[1]) {
			return std::nullopt;
		}
		const auto disp = tcmwd::load_le<std::int32_t>(a_code.data() + indirect_jump_disp32_offset);
		return a_at + indirect_jump_size + static_cast<std::uint64_t>(static_cast<std::int64_t>(disp));
	}

	// The length of the jump longer than a 5-byte branch that the bytes begin (FF 25, 48 B8), whether
	// or not the rest of it is there; 0 for any other bytes.
	[[nodiscard]] constexpr std::size_t long_jump_size(std::span<const std::uint8_t> a_code) noexcept
	{
		const auto starts = [&](const std::array<std::uint8_t, 2>& a_lead) {
			return a_code.size() >= a_lead.size() && a_code[0] == a_lead[0] && a_code[1] == a_lead[1];
		};
		return starts(indirect_jump_opcode) ? indirect_jump_size : starts(rax_jump_move_opcode) ? rax_jump_size : 0;
	}
} // namespace SKSE::detail
