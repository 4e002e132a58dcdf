#pragma once

// What the simulated game asks of OtherPlugin.dll, a plugin of someone else's that hooks the same
// places as this one and is loaded before it. Its hooks count their calls, note who called them and
// call on to whatever the place led to before.

#include <cstdint>

namespace tcmwd::game::other
{
	// The hooks the other plugin keeps, one per place it can take.
	enum Hook : int
	{
		hook_annotations,
		hook_call_a,
		hook_call_b,
		hook_nop_site,
		hook_count,
	};

	// The exported entry points, by name.
	// bool take_with_call(std::uintptr_t site, int hook): E8 rel32 at the site to a stub near the game
	//   (FF 25) that jumps to the hook; an E8 found there is what the hook calls on to.
	// bool take_with_jump(std::uintptr_t site, int hook): E9 rel32 at the site to a stub near the game
	//   (FF 25) that jumps to the hook's thunk, which calls the hook as the call there would have and
	//   goes on after the call's five bytes; the site must hold an E8, which the hook calls on to.
	// bool take_with_long_jump(std::uintptr_t site, int hook, int form): a jump longer than five bytes
	//   at the site, straight to a thunk of its own: form 6 is FF 25 00000000 with the address right
	//   behind it (14 bytes), form 12 is 48 B8 imm64 FF E0 (mov rax, jmp rax). The thunk counts the
	//   hook's calls, runs the bytes the jump covers and goes on after them; those bytes must be code
	//   that runs anywhere (the simulated function's mov ebx and no-operations at its nop site).
	// void* long_jump_thunk(int hook): that thunk.
	// void* hook_code(int hook), void* thunk_code(int hook): what the stubs jump to.
	// std::uint64_t hook_calls(int hook), void* hook_caller(int hook): the calls and the last caller's
	//   return address.
	using TakeFunction = bool (*)(std::uintptr_t a_site, int a_hook);
	using TakeLongFunction = bool (*)(std::uintptr_t a_site, int a_hook, int a_form);
	using CodeFunction = void* (*)(int a_hook);
	using CallsFunction = std::uint64_t (*)(int a_hook);
	using CallerFunction = void* (*)(int a_hook);
} // namespace tcmwd::game::other
