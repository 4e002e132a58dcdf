#include "Hooks/Install.h"

#include <cstdint>
#include <cstring>

#include "Hooks/EngineBindings.h"
#include "Hooks/Installation.h"
#include "Hooks/Patches.h"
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

		// The running game: its memory through the system, its writes through the trampoline and the
		// protected write.
		class RunningGame final : public PatchableGame
		{
		public:
			EnginePlaces places() noexcept override
			{
				return PlacesOf([](const PluginId& a_location) { return a_location.address(); });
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
