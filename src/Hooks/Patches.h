#pragma once

// The five patches, a row each: what the patch is, the engine location it lies in (its ids per
// runtime and its VR offset), the offset of the patched bytes there, what it writes, the hook it
// leads to, where the hook keeps the previous target and what the plugin cannot do while the
// patch stays out. The installation, its look, the checker and the tests take every fact of a
// patch from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Hooks/LogHooks.h"
#include "Hooks/PluginId.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "RE/BSSynchronizedClipGenerator.h"

namespace Hooks
{
	enum class PatchKind : std::uint8_t
	{
		call,  // E8 rel32 to a stub that jumps to the hook
		nops,  // five no-operations over whatever is there
		entry, // a virtual-table entry that leads to the hook
	};

	// What the plugin cannot do while a patch stays out, in the order a verdict names them.
	enum class PatchLoss : std::uint8_t
	{
		repair,
		annotations,
		activation_report,
	};

	struct LossWords
	{
		std::string_view outcome; // "synchronized clips will not be repaired"
		std::string_view ability; // "repair synchronized clips"
	};

	[[nodiscard]] constexpr LossWords WordsOf(PatchLoss a_loss) noexcept
	{
		switch (a_loss) {
		case PatchLoss::repair:
			return {"synchronized clips will not be repaired", "repair synchronized clips"};
		case PatchLoss::annotations:
			return {"the prefixed annotations of synchronized clips will not become triggers",
			        "turn the prefixed annotations of synchronized clips into triggers"};
		case PatchLoss::activation_report:
			break;
		}
		return {"its log will not report the activation of synchronized clips",
		        "report the activation of synchronized clips in its log"};
	}

	// The plugin's function a patch leads to: its name, as the log names it, and its address.
	struct Hook
	{
		std::string_view name;
		std::uintptr_t (*address)() noexcept;
	};

	template <auto F> [[nodiscard]] std::uintptr_t CodeAddressOf() noexcept
	{
		return reinterpret_cast<std::uintptr_t>(F);
	}

	struct Patch
	{
		int number;
		std::string_view what;
		// The function or class table the patch lies in.
		PluginId location;
		// Where the patched bytes lie in it, the same under every runtime.
		std::uint64_t offset;
		PatchKind kind;
		// Absent for the no-operations, which lead nowhere.
		Hook hook;
		// Where the hook keeps what the place led to before, and calls it in turn; null when the
		// hook replaces it.
		std::uint64_t* saved;
		PatchLoss lost;

		[[nodiscard]] constexpr bool callsPrevious() const noexcept { return saved != nullptr; }
	};

	// The virtual table's entries are 8-byte code addresses.
	inline constexpr std::size_t kTableEntrySize = sizeof(std::uint64_t);

	inline constexpr Patch kAnnotationsPatch{
	    .number = 1,
	    .what = "call to AnnotationsToTriggers",
	    .location = {"function patched for AnnotationsToTriggers", 62391, 63332, 0, 0xB18B40, IdUse::installation},
	    .offset = 0x104,
	    .kind = PatchKind::call,
	    .hook = {"AnnotationsToTriggers", &CodeAddressOf<&SynchronizedClipHooks::AnnotationsToTriggers>},
	    .saved = nullptr,
	    .lost = PatchLoss::annotations,
	};
	inline constexpr Patch kCallAPatch{
	    .number = 2,
	    .what = "call to HookedCallA",
	    .location = {"function patched for HookedCallA and the no-operations", 62112, 63048, 0, 0xB0CD30,
	                 IdUse::installation},
	    .offset = 0x14C,
	    .kind = PatchKind::call,
	    .hook = {"HookedCallA", &CodeAddressOf<&SynchronizedClipHooks::HookedCallA>},
	    .saved = &SynchronizedClipHooks::savedCallA,
	    .lost = PatchLoss::repair,
	};
	inline constexpr Patch kCallBPatch{
	    .number = 3,
	    .what = "call to HookedCallB",
	    .location = {"function patched for HookedCallB", 62114, 63050, 0, 0xB0D0B0, IdUse::installation},
	    .offset = 0x5E,
	    .kind = PatchKind::call,
	    .hook = {"HookedCallB", &CodeAddressOf<&SynchronizedClipHooks::HookedCallB>},
	    .saved = &SynchronizedClipHooks::savedCallB,
	    .lost = PatchLoss::repair,
	};
	// In the function of call A, ahead of its call: it goes in only with that call.
	inline constexpr Patch kNopPatch{
	    .number = 4,
	    .what = "no-operations",
	    .location = kCallAPatch.location,
	    .offset = 0x4F,
	    .kind = PatchKind::nops,
	    .hook = {},
	    .saved = nullptr,
	    .lost = PatchLoss::repair,
	};
	inline constexpr Patch kActivatePatch{
	    .number = 5,
	    .what = "Activate entry",
	    .location = {"virtual table of RE::BSSynchronizedClipGenerator", 281992, 232610, 0, 0x17C4F88,
	                 IdUse::installation},
	    .offset = RE::BSSynchronizedClipGenerator::kActivateSlot * kTableEntrySize,
	    .kind = PatchKind::entry,
	    .hook = {"BSSynchronizedClipGenerator_Activate",
	             &CodeAddressOf<&LogHooks::BSSynchronizedClipGenerator_Activate>},
	    .saved = &LogHooks::savedActivate,
	    .lost = PatchLoss::activation_report,
	};

	// In the order the patches are looked at and written; a patch's number is its place here plus one.
	inline constexpr std::array kPatches{kAnnotationsPatch, kCallAPatch, kCallBPatch, kNopPatch, kActivatePatch};
	inline constexpr std::size_t kPatchCount = kPatches.size();

	// What the no-operations patch writes: one NOP per byte.
	inline constexpr std::uint8_t kNop = 0x90;
	inline constexpr std::array<std::uint8_t, 5> kNops{kNop, kNop, kNop, kNop, kNop};

	// The call patch whose function holds the no-operations.
	inline constexpr const Patch& kNopFunctionPatch = kCallAPatch;

	// A patch's place in kPatches and in its findings.
	[[nodiscard]] constexpr std::size_t IndexOf(const Patch& a_patch) noexcept
	{
		return static_cast<std::size_t>(a_patch.number - 1);
	}
	static_assert([] {
		for (std::size_t i = 0; i < kPatchCount; ++i) {
			if (IndexOf(kPatches[i]) != i) {
				return false;
			}
		}
		return true;
	}());
	static_assert(kNopFunctionPatch.kind == PatchKind::call && kNopFunctionPatch.location == kNopPatch.location &&
	                  IndexOf(kNopFunctionPatch) < IndexOf(kNopPatch),
	              "the no-operations are looked at after the call of their function");

	// Where one patch goes: the address of its location (0 when that resolves to nothing) and the
	// offset of the patched bytes in it.
	struct PatchPlace
	{
		std::uintptr_t location{0};
		std::uintptr_t offset{0};

		[[nodiscard]] constexpr std::uintptr_t address() const noexcept { return location + offset; }
	};

	// Where the patches go, in the order of kPatches.
	struct EnginePlaces
	{
		std::array<PatchPlace, kPatchCount> patches{};

		[[nodiscard]] constexpr PatchPlace& operator[](const Patch& a_patch) noexcept
		{
			return patches[IndexOf(a_patch)];
		}
		[[nodiscard]] constexpr const PatchPlace& operator[](const Patch& a_patch) const noexcept
		{
			return patches[IndexOf(a_patch)];
		}
	};

	// The places of the patches: each row's location where a_locate (PluginId -> address, 0 where it
	// resolves to nothing) finds it, asked once for a location that several rows share, and the
	// row's offset in it.
	template <class Locate> [[nodiscard]] constexpr EnginePlaces PlacesOf(Locate&& a_locate)
	{
		EnginePlaces places{};
		for (std::size_t i = 0; i < kPatchCount; ++i) {
			auto& place = places.patches[i];
			place.offset = static_cast<std::uintptr_t>(kPatches[i].offset);
			std::size_t earlier = 0;
			while (earlier < i && !(kPatches[earlier].location == kPatches[i].location)) {
				++earlier;
			}
			place.location = earlier < i ? places.patches[earlier].location
			                             : static_cast<std::uintptr_t>(a_locate(kPatches[i].location));
		}
		return places;
	}
} // namespace Hooks
