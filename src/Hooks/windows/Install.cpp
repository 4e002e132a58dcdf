#include "Hooks/Install.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Hooks/EngineBindings.h"
#include "Hooks/LogHooks.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "REL/ID.h"
#include "REL/Patch.h"
#include "SKSE/BranchCode.h"
#include "SKSE/Logger.h"
#include "SKSE/Trampoline.h"

namespace Hooks
{
	namespace
	{
		// Each call patch gets a block of its own that holds exactly its one stub.
		constexpr std::size_t kStubBlockSize = SKSE::detail::absolute_jump_size;
		constexpr bool kTryHostPool = true;

		constexpr std::uint8_t kNop = 0x90;
		constexpr std::array<std::uint8_t, 5> kNops{kNop, kNop, kNop, kNop, kNop};

		constexpr std::size_t kActivateEntry = 4;
		constexpr std::size_t kTableEntrySize = sizeof(std::uint64_t);

		constexpr REL::RuntimeIDsWithVROffset kAnnotationsFunction{62391, 63332, 0xB18B40};
		constexpr REL::RuntimeIDsWithVROffset kCallAFunction{62112, 63048, 0xB0CD30};
		constexpr REL::RuntimeIDsWithVROffset kCallBFunction{62114, 63050, 0xB0D0B0};
		constexpr REL::RuntimeIDsWithVROffset kSynchronizedClipGeneratorTable{281992, 232610, 0x17C4F88};

		constexpr REL::RuntimeOffsets kAnnotationsCallSite{0x104, 0x104, 0x104};
		constexpr REL::RuntimeOffsets kCallASite{0x14C, 0x14C, 0x14C};
		constexpr REL::RuntimeOffsets kCallBSite{0x5E, 0x5E, 0x5E};
		// Inside the function of call A, ahead of its call site.
		constexpr REL::RuntimeOffsets kNopSite{0x4F, 0x4F, 0x4F};

		struct Patch
		{
			int number;
			std::string_view what;
		};

		constexpr Patch kAnnotationsPatch{1, "call to AnnotationsToTriggers"};
		constexpr Patch kCallAPatch{2, "call to HookedCallA"};
		constexpr Patch kCallBPatch{3, "call to HookedCallB"};
		constexpr Patch kNopPatch{4, "no-operations"};
		constexpr Patch kActivatePatch{5, "Activate entry"};
		constexpr int kPatchCount = 5;

		// How many patches did not reach the game, each already reported on its own line.
		int missedPatches = 0;

		void ReportUnwritten(const Patch& a_patch, std::uintptr_t a_address) noexcept
		{
			++missedPatches;
			SKSE::log::error("patch {} ({}) at 0x{:X} was not written: its page protection could not be raised",
			                 a_patch.number, a_patch.what, a_address);
		}

		// An engine location at 0 is no place in the game's image; nothing is written there.
		[[nodiscard]] bool IsPlaced(const Patch& a_patch, std::uintptr_t a_location) noexcept
		{
			if (a_location != 0) {
				return true;
			}
			++missedPatches;
			SKSE::log::error("patch {} ({}) was not written: its engine location resolves to address 0", a_patch.number,
			                 a_patch.what);
			return false;
		}

		[[nodiscard]] std::uintptr_t Resolve(const REL::RuntimeIDsWithVROffset& a_record) noexcept
		{
			try {
				return a_record.address();
			} catch (...) {
				return 0;
			}
		}

		[[nodiscard]] std::uintptr_t Distance(const REL::RuntimeOffsets& a_offset) noexcept
		{
			try {
				return static_cast<std::uintptr_t>(a_offset.offset());
			} catch (...) {
				return 0;
			}
		}

		template <class F> [[nodiscard]] std::uintptr_t CodeAddress(F* a_function) noexcept
		{
			return reinterpret_cast<std::uintptr_t>(a_function);
		}

		// Redirects the call at a_function + a_site through a fresh stub block and returns the call's
		// previous target, read before the write.
		[[nodiscard]] std::uintptr_t WriteCall(const Patch& a_patch, std::uintptr_t a_function,
		                                       const REL::RuntimeOffsets& a_site, std::uintptr_t a_destination) noexcept
		{
			const auto site = a_function + Distance(a_site);
			try {
				SKSE::ReserveTrampoline(kStubBlockSize, kTryHostPool);
			} catch (...) {
				++missedPatches;
				SKSE::log::error("patch {} ({}) at 0x{:X} was not written: no trampoline block", a_patch.number,
				                 a_patch.what, site);
				return 0;
			}
			const auto patched = SKSE::GetDefaultTrampoline().write_5call(site, a_destination);
			if (!patched.written) {
				ReportUnwritten(a_patch, site);
			}
			return patched.previous;
		}
	} // namespace

	namespace SynchronizedClipHooks
	{
		void Install() noexcept
		{
			static const std::uintptr_t annotationsFunction = Resolve(kAnnotationsFunction);
			if (IsPlaced(kAnnotationsPatch, annotationsFunction)) {
				// The engine's own target is never run again: the conversion replaces it entirely.
				[[maybe_unused]] const auto replaced = WriteCall(
				    kAnnotationsPatch, annotationsFunction, kAnnotationsCallSite, CodeAddress(&AnnotationsToTriggers));
			}

			static const std::uintptr_t callAFunction = Resolve(kCallAFunction);
			if (IsPlaced(kCallAPatch, callAFunction)) {
				savedCallA = WriteCall(kCallAPatch, callAFunction, kCallASite, CodeAddress(&HookedCallA));
			}

			static const std::uintptr_t callBFunction = Resolve(kCallBFunction);
			if (IsPlaced(kCallBPatch, callBFunction)) {
				savedCallB = WriteCall(kCallBPatch, callBFunction, kCallBSite, CodeAddress(&HookedCallB));
			}

			if (IsPlaced(kNopPatch, callAFunction)) {
				const auto site = callAFunction + Distance(kNopSite);
				if (!REL::patch_memory(site, kNops.data(), kNops.size())) {
					ReportUnwritten(kNopPatch, site);
				}
			}
		}
	} // namespace SynchronizedClipHooks

	void Install() noexcept
	{
		// The hooks reach the engine's services through the seam; it must answer before they can run.
		BindGameEngineServices();

		SKSE::log::info("Hooking...");
		missedPatches = 0;

		SynchronizedClipHooks::Install();

		const auto table = Resolve(kSynchronizedClipGeneratorTable);
		if (IsPlaced(kActivatePatch, table)) {
			const auto entry = table + kActivateEntry * kTableEntrySize;
			std::uint64_t previous = 0;
			std::memcpy(&previous, reinterpret_cast<const void*>(entry), sizeof(previous));
			const auto replacement =
			    static_cast<std::uint64_t>(CodeAddress(&LogHooks::BSSynchronizedClipGenerator_Activate));
			if (!REL::patch_memory(entry, &replacement, sizeof(replacement))) {
				ReportUnwritten(kActivatePatch, entry);
			}
			// Kept even when the entry could not be replaced: it is still what the engine calls.
			LogHooks::savedActivate = previous;
		}

		if (missedPatches == 0) {
			SKSE::log::info("...success");
		} else {
			SKSE::log::error("{} of {} patches were not written", missedPatches, kPatchCount);
		}
	}
} // namespace Hooks
