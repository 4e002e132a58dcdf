#pragma once

// The simulated engine inside the simulated game: the engine functions the plugin patches, as
// machine code with genuine rel32 calls, the services it calls, as jump thunks into the simulated
// engine's C++ services, and the objects it reads, all placed in the engine space at the offsets
// of an address library that the scene's game folder then holds. The library is either generated
// (offsets chosen here) or a real one, whose offsets the pieces then take.
//
// One GameEngine per process: the engine's own call targets and its Activate are plain functions
// that find it through a process-wide pointer, as the engine's code has no context to pass.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Hooks/Patches.h"
#include "Hooks/PluginIds.h"
#include "RE/BSSynchronizedClipGenerator.h"
#include "REL/Version.h"
#include "SimEngine.h"

namespace RE
{
	struct hkbAnimationBindingWithTriggers;
	struct hkbClipGenerator;
	struct hkbContext;
} // namespace RE

namespace tcmwd::game
{
	// The three engine functions the plugin patches, by the hook they receive.
	enum class EngineFunction
	{
		Annotations, // its call is replaced by AnnotationsToTriggers
		CallA,       // its call goes to HookedCallA, and the bytes at nop_site() become no-operations
		CallB,       // its call goes to HookedCallB
	};

	// What the engine's own target of one call saw.
	struct EngineCall
	{
		const void* first{nullptr};
		const void* second{nullptr};
		const void* third{nullptr};
		std::uint64_t fourth{0};
		bool stackAligned{false}; // the Win64 16-byte alignment held at the call
		DWORD thread{0};
		const void* caller{nullptr}; // the return address: whose code made the call
	};

	struct GameEngineOptions
	{
		std::string variant;                              // se-1.5.97.0, ae-1.6.640.0, ae-1.6.1170.0, vr-1.4.15.0
		std::optional<std::filesystem::path> realLibrary; // absent: a generated library
		std::optional<std::string> folder;     // the game's folder name, where the library has a place for it
		std::vector<std::uint64_t> zeroIds;    // generated: ids the library maps to offset 0 (nothing placed)
		std::vector<std::uint64_t> missingIds; // generated: ids the library leaves out (nothing placed)
		// A function whose code lies in a read-only mapped view outside the image, which no
		// protection change can make writable.
		std::optional<EngineFunction> unwritableFunction;
		bool unwritableClassTable{false}; // the same for the class table of BSSynchronizedClipGenerator
		// Another component redirected function A's call before the plugin came: the call reaches
		// that component, which then calls the engine's target.
		bool redirectedCallA{false};
		// Code that moved: a function whose call lies a few bytes past the table's offset, behind a
		// five-byte no-operation, as after a game update.
		std::optional<EngineFunction> movedCall;
		// A function whose call leads to data, not code (generated libraries only).
		std::optional<EngineFunction> nonExecutableTarget;
		bool writeCopyCode{false};      // code pages end up execute-writecopy, as a packed image's may
		bool emptyActivateEntry{false}; // the class table's Activate entry holds 0
	};

	class GameEngine
	{
	public:
		// The bytes at nop_site() of each function: mov ebx, marker. The function returns ebx, so the
		// result shows whether they still run.
		static constexpr std::uint32_t marker = 0x4F4F4F4F;
		static constexpr std::size_t activate_entry = RE::BSSynchronizedClipGenerator::kActivateSlot;
		static constexpr std::size_t class_table_entries = 8;
		// Where a moved call lies past the table's offset: the length of the no-operation before it.
		static constexpr std::uint64_t moved_by = 5;

		// Places everything and writes the library into a_gameDir's Data/SKSE/Plugins.
		GameEngine(sim::SimEngine& a_sim, const GameEngineOptions& a_options, const std::filesystem::path& a_gameDir);
		~GameEngine();
		GameEngine(const GameEngine&) = delete;
		GameEngine& operator=(const GameEngine&) = delete;

		[[nodiscard]] static GameEngine& current();

		[[nodiscard]] REL::Runtime runtime() const noexcept { return _runtime; }
		[[nodiscard]] std::uintptr_t base() const noexcept { return _base; }
		// The folder under My Games where the plugin's log lands: the game's own name when the
		// library gives it a place, else the runtime's fixed folder.
		[[nodiscard]] std::string log_folder() const;

		// 0 when the library places the function nowhere.
		[[nodiscard]] std::uintptr_t function(EngineFunction a_function) const;
		[[nodiscard]] static std::uint64_t call_site(EngineFunction a_function) noexcept;
		[[nodiscard]] static constexpr std::uint64_t nop_site() noexcept { return Hooks::kNopPatch.offset; }
		// The call patch a function receives.
		[[nodiscard]] static constexpr const Hooks::Patch& patch_of(EngineFunction a_function) noexcept
		{
			switch (a_function) {
			case EngineFunction::Annotations:
				return Hooks::kAnnotationsPatch;
			case EngineFunction::CallA:
				return Hooks::kCallAPatch;
			case EngineFunction::CallB:
				break;
			}
			return Hooks::kCallBPatch;
		}
		[[nodiscard]] std::uintptr_t class_table() const;
		// What the class table's Activate entry held when the engine was placed.
		[[nodiscard]] static std::uintptr_t engine_activate() noexcept;
		// Where the engine's calls at the three sites went when the engine was placed.
		[[nodiscard]] static std::uintptr_t engine_target(EngineFunction a_function) noexcept;

		// Every thread that runs engine code enters first: it gets its memory router.
		void enter_thread() const;

		// The engine at work: its functions called through their addresses, Activate through its class table.
		std::uint32_t annotations(RE::hkbAnimationBindingWithTriggers* a_target, const char* a_prefix,
		                          void* a_parseContext) const;
		std::uint32_t call_a(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
		                     RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) const;
		std::uint32_t call_b(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
		                     RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) const;
		void activate(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context) const;

		// What the engine's own code ran.
		[[nodiscard]] std::vector<EngineCall> calls(EngineFunction a_function) const;
		[[nodiscard]] std::vector<EngineCall> activations() const;
		[[nodiscard]] std::uint64_t unnamed_service_calls() const noexcept { return _unnamedCalls.load(); }
		[[nodiscard]] std::uint64_t other_component_calls() const noexcept { return _otherComponentCalls.load(); }

		// The fourth argument the engine's Activate passes when it calls function A.
		static constexpr std::uint64_t activate_fourth = 0xAC71FA7E;

	private:
		struct Piece;

		static void record(EngineFunction a_function, const EngineCall& a_call);
		static void EngineTargetAnnotations(void* a_target, const char* a_prefix, void* a_parseContext);
		static void EngineTargetA(void* a_generator, const void* a_context, void* a_clip, std::uint64_t a_fourth);
		static void EngineTargetB(void* a_generator, const void* a_context, void* a_clip, std::uint64_t a_fourth);
		static void EngineActivate(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context);
		static void UnnamedService();
		static void OtherComponentA(void* a_generator, const void* a_context, void* a_clip, std::uint64_t a_fourth);
		static void* AllocateBuffer(void* a_self, std::int32_t& a_bytes);
		static void FreeBuffer(void* a_self, void* a_storage, std::int32_t a_bytes);

		void place(const std::vector<Piece>& a_pieces, DWORD a_codeProtection);
		[[nodiscard]] std::byte* map_unwritable_view(bool a_code);
		void fill_unwritable_view(const std::vector<std::byte>& a_bytes);

		sim::SimEngine& _sim;
		REL::Runtime _runtime{};
		std::uintptr_t _base{0};
		std::map<EngineFunction, std::uintptr_t> _functions;
		std::uintptr_t _classTable{0};
		DWORD _tlsIndex{TLS_OUT_OF_INDEXES};
		std::string _folderText;
		bool _folderPlaced{false};
		std::vector<std::pair<HANDLE, void*>> _views;

		mutable std::mutex _mutex;
		std::map<EngineFunction, std::vector<EngineCall>> _calls;
		std::vector<EngineCall> _activations;
		std::atomic<std::uint64_t> _unnamedCalls{0};
		std::atomic<std::uint64_t> _otherComponentCalls{0};
	};

	// The bytes at an address, as "e8 01 02 03 04".
	[[nodiscard]] std::string hex_bytes(std::uintptr_t a_address, std::size_t a_count);
	// The page protection at an address.
	[[nodiscard]] DWORD protection_of(std::uintptr_t a_address);
} // namespace tcmwd::game
