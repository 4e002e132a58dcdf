#include "Hooks/Install.h"

#include <cstdint>
#include <cstring>

#include "Hooks/EngineBindings.h"
#include "Hooks/Installation.h"
#include "Hooks/PluginIds.h"
#include "REL/ID.h"
#include "REL/Module.h"
#include "REL/Patch.h"
#include "REL/VirtualMemory.h"
#include "SKSE/BranchCode.h"
#include "SKSE/Trampoline.h"

namespace Hooks
{
	namespace
	{
		// Each call patch gets a block of its own that holds exactly its one stub.
		constexpr std::size_t kStubBlockSize = SKSE::detail::absolute_jump_size;
		constexpr bool kTryHostPool = true;

		constexpr auto kAnnotationsFunction = ids::annotations_function.ids_with_vr_offset();
		constexpr auto kCallAFunction = ids::call_a_function.ids_with_vr_offset();
		constexpr auto kCallBFunction = ids::call_b_function.ids_with_vr_offset();
		constexpr auto kSynchronizedClipGeneratorTable = ids::synchronized_clip_generator_table.ids_with_vr_offset();

		constexpr REL::RuntimeOffsets kAnnotationsCallSite{sites::annotations_call, sites::annotations_call,
		                                                   sites::annotations_call};
		constexpr REL::RuntimeOffsets kCallASite{sites::call_a, sites::call_a, sites::call_a};
		constexpr REL::RuntimeOffsets kCallBSite{sites::call_b, sites::call_b, sites::call_b};
		constexpr REL::RuntimeOffsets kNopSite{sites::nops, sites::nops, sites::nops};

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

		// The running game: its memory through the system, its writes through the trampoline and the
		// protected write.
		class RunningGame final : public PatchableGame
		{
		public:
			EnginePlaces places() noexcept override
			{
				static const std::uintptr_t annotationsFunction = Resolve(kAnnotationsFunction);
				static const std::uintptr_t callAFunction = Resolve(kCallAFunction);
				static const std::uintptr_t callBFunction = Resolve(kCallBFunction);
				return {annotationsFunction,
				        callAFunction,
				        callBFunction,
				        Resolve(kSynchronizedClipGeneratorTable),
				        Distance(kAnnotationsCallSite),
				        Distance(kCallASite),
				        Distance(kCallBSite),
				        Distance(kNopSite)};
			}

			REL::vm::query_t query(std::uintptr_t a_address) const noexcept override
			{
				return REL::vm::query(a_address);
			}

			std::optional<REL::vm::module_t> module_at(std::uintptr_t a_address) const noexcept override
			{
				return REL::vm::module_at(a_address);
			}

			std::uintptr_t game_base() const noexcept override
			{
				try {
					return REL::Module::instance().base();
				} catch (...) {
					return 0;
				}
			}

			void read(std::uintptr_t a_address, void* a_to, std::size_t a_count) const noexcept override
			{
				std::memcpy(a_to, reinterpret_cast<const void*>(a_address), a_count);
			}

			bool reserve_stub_block() noexcept override
			{
				try {
					SKSE::ReserveTrampoline(kStubBlockSize, kTryHostPool);
					return true;
				} catch (...) {
					return false;
				}
			}

			bool write_call(std::uintptr_t a_site, std::uintptr_t a_destination) noexcept override
			{
				return SKSE::GetDefaultTrampoline().write_5branch(a_site, a_destination, SKSE::detail::call_opcode);
			}

			bool write_bytes(std::uintptr_t a_address, const void* a_bytes, std::size_t a_count) noexcept override
			{
				return REL::patch_memory(a_address, a_bytes, a_count);
			}
		};
	} // namespace

	void Install() noexcept
	{
		// The hooks reach the engine's services through the seam; it must answer before they can run.
		BindGameEngineServices();

		RunningGame game;
		InstallPatches(game);
	}
} // namespace Hooks
