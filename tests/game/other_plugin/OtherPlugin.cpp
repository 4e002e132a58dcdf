// OtherPlugin.dll: another plugin that takes places of the game's code before this project's
// plugin loads, the way hooking plugins do: a stub near the game that jumps into its own code.

#include "OtherPlugin.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

using namespace tcmwd::game::other;

namespace
{
	using Target_t = void (*)(void*, const void*, void*, std::uint64_t);

	std::array<std::atomic<Target_t>, hook_count> g_previous{};
	std::array<std::atomic<std::uint64_t>, hook_count> g_calls{};
	std::array<std::atomic<void*>, hook_count> g_callers{};

	constexpr std::uint8_t call_rel32 = 0xE8;
	constexpr std::uint8_t jump_rel32 = 0xE9;
	constexpr std::size_t rel32_size = 5;

	// FF 25 00000000 <abs64>: JMP [RIP+0], to the address right after the instruction.
#pragma pack(push, 1)
	struct AbsoluteJump
	{
		std::uint8_t opcode[2]{0xFF, 0x25};
		std::int32_t displacement{0};
		std::uint64_t destination{0};
	};
#pragma pack(pop)
	static_assert(sizeof(AbsoluteJump) == 14);

	std::array<std::atomic<std::uint64_t>, hook_count> g_returns{};

	// Counting the return as well keeps the call on to the previous target a real call, so that
	// the previous target finds this hook as its caller.
	template <int N>
	[[gnu::noinline]] void Hook(void* a_first, const void* a_second, void* a_third, std::uint64_t a_fourth)
	{
		++g_calls[N];
		g_callers[N] = __builtin_return_address(0);
		if (const auto previous = g_previous[N].load()) {
			previous(a_first, a_second, a_third, a_fourth);
		}
		++g_returns[N];
	}

	constexpr std::array<Target_t, hook_count> hooks{&Hook<0>, &Hook<1>, &Hook<2>, &Hook<3>};
} // namespace

// Where each thunk calls and where it goes on; read by the thunks below.
extern "C" {
std::array<std::uintptr_t, hook_count> tcmwd_other_thunk_hooks{};
std::array<std::uintptr_t, hook_count> tcmwd_other_thunk_resume{};
void tcmwd_other_thunk0();
void tcmwd_other_thunk1();
void tcmwd_other_thunk2();
void tcmwd_other_thunk3();
}

// Reached by a jump where the game had a call: the CALL pushes the return address the game's call
// would have pushed, so the hook finds the stack and the arguments as the call left them.
asm(R"(
	.text
	.irp n,0,1,2,3
	.globl tcmwd_other_thunk\n
tcmwd_other_thunk\n:
	callq *tcmwd_other_thunk_hooks+8*\n(%rip)
	jmpq *tcmwd_other_thunk_resume+8*\n(%rip)
	.endr
)");

namespace
{
	constexpr std::array<void (*)(), hook_count> thunks{&tcmwd_other_thunk0, &tcmwd_other_thunk1, &tcmwd_other_thunk2,
	                                                    &tcmwd_other_thunk3};

	bool valid(int a_hook)
	{
		return a_hook >= 0 && a_hook < hook_count;
	}

	std::uintptr_t rel32_target(std::uintptr_t a_site)
	{
		std::int32_t rel32 = 0;
		std::memcpy(&rel32, reinterpret_cast<const void*>(a_site + 1), sizeof(rel32));
		return a_site + rel32_size + static_cast<std::intptr_t>(rel32);
	}

	// A stub within rel32 reach of a_near, in a block of its own past it.
	AbsoluteJump* allocate_stub(std::uintptr_t a_near)
	{
		constexpr std::uintptr_t granularity = 0x10000;
		constexpr std::uintptr_t reach = 0x7FFF0000;
		MEMORY_BASIC_INFORMATION region{};
		auto cursor = a_near;
		while (cursor < a_near + reach &&
		       ::VirtualQuery(reinterpret_cast<void*>(cursor), &region, sizeof(region)) != 0) {
			const auto start = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
			const auto end = start + region.RegionSize;
			const auto aligned = (start + granularity - 1) / granularity * granularity;
			if (region.State == MEM_FREE && aligned + granularity <= end) {
				if (auto* block = ::VirtualAlloc(reinterpret_cast<void*>(aligned), sizeof(AbsoluteJump),
				                                 MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE)) {
					return static_cast<AbsoluteJump*>(block);
				}
			}
			cursor = end;
		}
		return nullptr;
	}

	// The stub first, then the site's five bytes, with the site's protection given back.
	bool take(std::uintptr_t a_site, std::uint8_t a_opcode, std::uintptr_t a_destination)
	{
		auto* stub = allocate_stub(a_site);
		if (!stub) {
			return false;
		}
		*stub = AbsoluteJump{};
		stub->destination = a_destination;
		DWORD previous = 0;
		if (!::VirtualProtect(stub, sizeof(*stub), PAGE_EXECUTE_READ, &previous)) {
			return false;
		}

		const auto distance = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(stub)) -
		                      static_cast<std::int64_t>(a_site + rel32_size);
		std::array<std::uint8_t, rel32_size> bytes{a_opcode};
		const auto rel32 = static_cast<std::int32_t>(distance);
		std::memcpy(&bytes[1], &rel32, sizeof(rel32));
		if (!::VirtualProtect(reinterpret_cast<void*>(a_site), bytes.size(), PAGE_EXECUTE_READWRITE, &previous)) {
			return false;
		}
		std::memcpy(reinterpret_cast<void*>(a_site), bytes.data(), bytes.size());
		DWORD ignored = 0;
		::VirtualProtect(reinterpret_cast<void*>(a_site), bytes.size(), previous, &ignored);
		::FlushInstructionCache(::GetCurrentProcess(), reinterpret_cast<void*>(a_site), bytes.size());
		return true;
	}
} // namespace

extern "C" __declspec(dllexport) bool take_with_call(std::uintptr_t a_site, int a_hook)
{
	if (!valid(a_hook)) {
		return false;
	}
	const bool call = *reinterpret_cast<const std::uint8_t*>(a_site) == call_rel32;
	g_previous[a_hook] = call ? reinterpret_cast<Target_t>(rel32_target(a_site)) : nullptr;
	return take(a_site, call_rel32, reinterpret_cast<std::uintptr_t>(hooks[a_hook]));
}

extern "C" __declspec(dllexport) bool take_with_jump(std::uintptr_t a_site, int a_hook)
{
	if (!valid(a_hook) || *reinterpret_cast<const std::uint8_t*>(a_site) != call_rel32) {
		return false;
	}
	g_previous[a_hook] = reinterpret_cast<Target_t>(rel32_target(a_site));
	tcmwd_other_thunk_hooks[a_hook] = reinterpret_cast<std::uintptr_t>(hooks[a_hook]);
	tcmwd_other_thunk_resume[a_hook] = a_site + rel32_size;
	return take(a_site, jump_rel32, reinterpret_cast<std::uintptr_t>(thunks[a_hook]));
}

namespace
{
	std::array<std::atomic<void*>, hook_count> g_longJumpThunks{};

	// Where the protection of a_count bytes at a_at allows it, a_bytes are written there.
	bool write_code(std::uintptr_t a_at, const std::uint8_t* a_bytes, std::size_t a_count)
	{
		DWORD previous = 0;
		if (!::VirtualProtect(reinterpret_cast<void*>(a_at), a_count, PAGE_EXECUTE_READWRITE, &previous)) {
			return false;
		}
		std::memcpy(reinterpret_cast<void*>(a_at), a_bytes, a_count);
		DWORD ignored = 0;
		::VirtualProtect(reinterpret_cast<void*>(a_at), a_count, previous, &ignored);
		::FlushInstructionCache(::GetCurrentProcess(), reinterpret_cast<void*>(a_at), a_count);
		return true;
	}

	template <class T> void append(std::vector<std::uint8_t>& a_code, T a_value)
	{
		const auto* bytes = reinterpret_cast<const std::uint8_t*>(&a_value);
		a_code.insert(a_code.end(), bytes, bytes + sizeof(a_value));
	}
} // namespace

extern "C" __declspec(dllexport) bool take_with_long_jump(std::uintptr_t a_site, int a_hook, int a_form)
{
	if (!valid(a_hook) || (a_form != 6 && a_form != 12)) {
		return false;
	}
	// The site's bytes the jump covers: FF 25 and its address, or mov rax and jmp rax.
	const std::size_t covered = a_form == 6 ? sizeof(AbsoluteJump) : 12;
	// A thunk may lie anywhere: every jump to and from it is absolute.
	auto* const block = reinterpret_cast<std::uint8_t*>(allocate_stub(a_site));
	if (!block) {
		return false;
	}
	std::vector<std::uint8_t> thunk{0x50, 0x48, 0xB8}; // push rax; mov rax, imm64
	append(thunk, reinterpret_cast<std::uint64_t>(&g_calls[a_hook]));
	thunk.insert(thunk.end(), {0xF0, 0x48, 0xFF, 0x00, 0x58}); // lock inc qword [rax]; pop rax
	thunk.insert(thunk.end(), reinterpret_cast<const std::uint8_t*>(a_site),
	             reinterpret_cast<const std::uint8_t*>(a_site) + covered);
	AbsoluteJump resume{};
	resume.destination = a_site + covered;
	append(thunk, resume);
	std::memcpy(block, thunk.data(), thunk.size());
	DWORD previous = 0;
	if (!::VirtualProtect(block, thunk.size(), PAGE_EXECUTE_READ, &previous)) {
		return false;
	}
	::FlushInstructionCache(::GetCurrentProcess(), block, thunk.size());

	std::vector<std::uint8_t> jump;
	if (a_form == 6) {
		AbsoluteJump to{};
		to.destination = reinterpret_cast<std::uint64_t>(block);
		append(jump, to);
	} else {
		jump = {0x48, 0xB8};
		append(jump, reinterpret_cast<std::uint64_t>(block));
		jump.insert(jump.end(), {0xFF, 0xE0});
	}
	g_longJumpThunks[a_hook] = block;
	return write_code(a_site, jump.data(), jump.size());
}

extern "C" __declspec(dllexport) void* long_jump_thunk(int a_hook)
{
	return valid(a_hook) ? g_longJumpThunks[a_hook].load() : nullptr;
}

extern "C" __declspec(dllexport) void* hook_code(int a_hook)
{
	return valid(a_hook) ? reinterpret_cast<void*>(hooks[a_hook]) : nullptr;
}

extern "C" __declspec(dllexport) void* thunk_code(int a_hook)
{
	return valid(a_hook) ? reinterpret_cast<void*>(thunks[a_hook]) : nullptr;
}

extern "C" __declspec(dllexport) std::uint64_t hook_calls(int a_hook)
{
	return valid(a_hook) ? g_calls[a_hook].load() : 0;
}

extern "C" __declspec(dllexport) void* hook_caller(int a_hook)
{
	return valid(a_hook) ? g_callers[a_hook].load() : nullptr;
}
