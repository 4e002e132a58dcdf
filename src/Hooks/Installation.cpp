#include "Hooks/Installation.h"

#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "Hooks/BranchForms.h"
#include "Hooks/LogHooks.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "RE/BSSynchronizedClipGenerator.h"
#include "SKSE/Logger.h"

namespace Hooks
{
	namespace
	{
		constexpr std::uint8_t kNop = 0x90;
		constexpr std::array<std::uint8_t, 5> kNops{kNop, kNop, kNop, kNop, kNop};

		constexpr std::size_t kTableEntrySize = sizeof(std::uint64_t);

		constexpr int kPatchCount = 5;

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

		template <class F> [[nodiscard]] std::uintptr_t CodeAddress(F* a_function) noexcept
		{
			return reinterpret_cast<std::uintptr_t>(a_function);
		}

		// What the look at one place found, and what the writes then need.
		struct Checked
		{
			bool passed{false};
			std::uintptr_t address{0};
			std::uint64_t previous{0}; // the call's target or the entry's value
		};

		class Installation
		{
		public:
			explicit Installation(GameAccess& a_game) noexcept : _game(a_game) {}

			void run() noexcept
			{
				SKSE::log::info("Hooking...");
				const auto places = _game.places();

				// Every place is looked at before anything is written, so the log tells the whole picture.
				const auto annotations =
				    check_call(kAnnotationsPatch, places.annotationsFunction, places.annotationsSite, nullptr);
				const auto callA = check_call(kCallAPatch, places.callAFunction, places.callASite, "HookedCallA");
				const auto callB = check_call(kCallBPatch, places.callBFunction, places.callBSite, "HookedCallB");
				const auto nops = check_nops(places.callAFunction, places.nopSite, callA.passed);
				const auto activate = check_entry(places.classTable);

				write_call(kAnnotationsPatch, annotations, CodeAddress(&SynchronizedClipHooks::AnnotationsToTriggers),
				           nullptr);
				write_call(kCallAPatch, callA, CodeAddress(&SynchronizedClipHooks::HookedCallA),
				           &SynchronizedClipHooks::savedCallA);
				write_call(kCallBPatch, callB, CodeAddress(&SynchronizedClipHooks::HookedCallB),
				           &SynchronizedClipHooks::savedCallB);
				if (nops.passed && !_game.write_bytes(nops.address, kNops.data(), kNops.size())) {
					unwritable(kNopPatch, nops.address);
				}
				if (activate.passed) {
					// In place before the entry can lead to the hook that calls it.
					LogHooks::savedActivate = activate.previous;
					const auto replacement =
					    static_cast<std::uint64_t>(CodeAddress(&LogHooks::BSSynchronizedClipGenerator_Activate));
					if (!_game.write_bytes(activate.address, &replacement, sizeof(replacement))) {
						unwritable(kActivatePatch, activate.address);
					}
				}

				if (_missed == 0) {
					SKSE::log::info("...success");
				} else {
					SKSE::log::error("{} of {} patches were not written", _missed, kPatchCount);
				}
			}

		private:
			// "<module>+0x<offset>", as a player finds it in a crash report.
			[[nodiscard]] std::string name(std::uint64_t a_address) const
			{
				if (const auto module = _game.module_at(static_cast<std::uintptr_t>(a_address))) {
					return fmt::format("{}+0x{:X}", module->file_name, a_address - module->base);
				}
				return fmt::format("memory of no module at 0x{:016X}", a_address);
			}

			[[nodiscard]] bool in_game(std::uint64_t a_address) const noexcept
			{
				const auto module = _game.module_at(static_cast<std::uintptr_t>(a_address));
				return module && module->base == _game.game_base();
			}

			// Every byte of the range lies in pages that can be read.
			[[nodiscard]] bool readable(std::uint64_t a_address, std::size_t a_count) const noexcept
			{
				if (a_count == 0 || a_address > UINTPTR_MAX - a_count) {
					return false;
				}
				const auto end = a_address + a_count;
				auto cursor = a_address;
				while (cursor < end) {
					const auto queried = _game.query(static_cast<std::uintptr_t>(cursor));
					if (!queried.region || !REL::vm::is_readable(*queried.region)) {
						return false;
					}
					const auto next = queried.region->base + queried.region->size;
					if (next <= cursor) {
						return false;
					}
					cursor = next;
				}
				return true;
			}

			[[nodiscard]] bool executable(std::uint64_t a_address) const noexcept
			{
				const auto queried = _game.query(static_cast<std::uintptr_t>(a_address));
				return queried.region && REL::vm::is_executable(*queried.region);
			}

			// As many of the bytes at a_address as can be read, up to the longest branch form.
			[[nodiscard]] std::size_t
			read_code(std::uint64_t a_address, std::array<std::uint8_t, detail::longest_branch>& a_bytes) const noexcept
			{
				for (auto count = a_bytes.size(); count >= detail::rel32_branch_size; --count) {
					if (readable(a_address, count)) {
						_game.read(static_cast<std::uintptr_t>(a_address), a_bytes.data(), count);
						return count;
					}
				}
				return 0;
			}

			[[nodiscard]] std::optional<detail::branch_t> branch_at(std::uint64_t a_address) const noexcept
			{
				std::array<std::uint8_t, detail::longest_branch> bytes{};
				const std::span<const std::uint8_t> code{bytes.data(), read_code(a_address, bytes)};
				if (const auto direct = detail::decode_direct_branch(a_address, code)) {
					return direct;
				}
				if (const auto slot = detail::indirect_jump_slot(a_address, code); slot && readable(*slot, 8)) {
					std::uint64_t target = 0;
					_game.read(static_cast<std::uintptr_t>(*slot), &target, sizeof(target));
					return detail::branch_t{detail::BranchKind::Jump, target};
				}
				return std::nullopt;
			}

			// Who a branch outside the game leads to: through one stub, when it lands on one.
			[[nodiscard]] std::uint64_t holder(std::uint64_t a_target) const noexcept
			{
				const auto stub = branch_at(a_target);
				return stub && stub->kind == detail::BranchKind::Jump ? stub->target : a_target;
			}

			// Counted whether or not there is room for the place's name; a log line itself never throws.
			void missed(const Patch& a_patch, std::uintptr_t a_address, std::string_view a_why) noexcept
			{
				++_missed;
				std::string where;
				try {
					where = name(a_address);
				} catch (...) {
				}
				SKSE::log::error("patch {} ({}) at {} was not written: {}", a_patch.number, a_patch.what, where, a_why);
			}

			void unwritable(const Patch& a_patch, std::uintptr_t a_address) noexcept
			{
				missed(a_patch, a_address, "its page protection could not be raised");
			}

			// An engine location at 0 is no place in the game's image; nothing is written there.
			[[nodiscard]] bool placed(const Patch& a_patch, std::uintptr_t a_location) noexcept
			{
				if (a_location != 0) {
					return true;
				}
				++_missed;
				SKSE::log::error("patch {} ({}) was not written: its engine location resolves to address 0",
				                 a_patch.number, a_patch.what);
				return false;
			}

			// a_hook names the plugin's function that calls the previous target in turn; null where
			// the patch replaces the call.
			[[nodiscard]] Checked check_call(const Patch& a_patch, std::uintptr_t a_function, std::uintptr_t a_offset,
			                                 const char* a_hook) noexcept
			{
				try {
					if (!placed(a_patch, a_function)) {
						return {};
					}
					const auto site = a_function + a_offset;
					if (!readable(site, detail::rel32_branch_size)) {
						missed(a_patch, site, "its bytes cannot be read");
						return {};
					}
					std::array<std::uint8_t, detail::rel32_branch_size> bytes{};
					_game.read(site, bytes.data(), bytes.size());
					const auto target = detail::rel32_target(site, bytes);
					if (bytes[0] == detail::call_rel32 && executable(target)) {
						if (!in_game(target)) {
							if (a_hook) {
								SKSE::log::info("patch {}: the call at {} already leads to {}; {} calls it in turn",
								                a_patch.number, name(site), name(holder(target)), a_hook);
							} else {
								SKSE::log::warn(
								    "patch {}: the call at {} led to {}; that plugin's hook there no longer runs",
								    a_patch.number, name(site), name(holder(target)));
							}
						}
						return {true, site, target};
					}
					if (const auto jump = branch_at(site);
					    jump && jump->kind == detail::BranchKind::Jump && !in_game(jump->target)) {
						missed(a_patch, site,
						       fmt::format("{} already holds it with a jump; the two plugins cannot share it",
						                   name(holder(jump->target))));
						return {};
					}
					missed(a_patch, site,
					       fmt::format("the game's code there is not the expected call (found {:02X}); this game "
					                   "version's code differs from what the plugin was made for",
					                   fmt::join(bytes, " ")));
				} catch (...) {
					++_missed; // no room for the line: the patch is still left out
				}
				return {};
			}

			[[nodiscard]] Checked check_nops(std::uintptr_t a_function, std::uintptr_t a_offset,
			                                 bool a_functionChecked) noexcept
			{
				try {
					if (!placed(kNopPatch, a_function)) {
						return {};
					}
					const auto site = a_function + a_offset;
					if (!a_functionChecked) {
						missed(kNopPatch, site,
						       fmt::format("it lies in the function of patch {}, which is not written either",
						                   kCallAPatch.number));
						return {};
					}
					if (!readable(site, kNops.size())) {
						missed(kNopPatch, site, "its bytes cannot be read");
						return {};
					}
					// The bytes become no-operations whatever they were; a branch of another plugin there is lost.
					if (const auto branch = branch_at(site); branch && !in_game(branch->target)) {
						SKSE::log::warn("patch {}: the {} at {} led to {}; that plugin's hook there no longer runs",
						                kNopPatch.number, branch->kind == detail::BranchKind::Call ? "call" : "jump",
						                name(site), name(holder(branch->target)));
					}
					return {true, site, 0};
				} catch (...) {
					++_missed;
				}
				return {};
			}

			[[nodiscard]] Checked check_entry(std::uintptr_t a_table) noexcept
			{
				try {
					if (!placed(kActivatePatch, a_table)) {
						return {};
					}
					const auto entry = a_table + RE::BSSynchronizedClipGenerator::kActivateSlot * kTableEntrySize;
					if (!readable(entry, kTableEntrySize)) {
						missed(kActivatePatch, entry, "its bytes cannot be read");
						return {};
					}
					std::uint64_t value = 0;
					_game.read(entry, &value, sizeof(value));
					if (value == 0) {
						missed(kActivatePatch, entry,
						       "the entry is empty; this game version's class table differs from what the plugin was "
						       "made for");
						return {};
					}
					if (!executable(value)) {
						missed(kActivatePatch, entry,
						       fmt::format("the entry leads to {}, which is not executable code; this game version's "
						                   "class table differs from what the plugin was made for",
						                   name(value)));
						return {};
					}
					if (!in_game(value)) {
						SKSE::log::info(
						    "patch {}: the entry at {} already leads to {}; BSSynchronizedClipGenerator_Activate calls "
						    "it in turn",
						    kActivatePatch.number, name(entry), name(holder(value)));
					}
					return {true, entry, value};
				} catch (...) {
					++_missed;
				}
				return {};
			}

			void write_call(const Patch& a_patch, const Checked& a_checked, std::uintptr_t a_destination,
			                std::uint64_t* a_saved) noexcept
			{
				if (!a_checked.passed) {
					return;
				}
				if (!_game.reserve_stub_block()) {
					missed(a_patch, a_checked.address, "no trampoline block");
					return;
				}
				// In place before the site can lead to the hook that calls it; should the site stay
				// unchanged, it is still what the call reaches.
				if (a_saved) {
					*a_saved = a_checked.previous;
				}
				if (!_game.write_call(a_checked.address, a_destination)) {
					unwritable(a_patch, a_checked.address);
				}
			}

			GameAccess& _game;
			int _missed{0};
		};
	} // namespace

	void InstallPatches(GameAccess& a_game) noexcept
	{
		Installation{a_game}.run();
	}
} // namespace Hooks
