#include "Hooks/Installation.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "Hooks/LogHooks.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "SKSE/Logger.h"

namespace Hooks
{
	namespace
	{
		constexpr std::uint8_t kNop = 0x90;
		constexpr std::array<std::uint8_t, 5> kNops{kNop, kNop, kNop, kNop, kNop};
		// The bytes an error line shows of a place that is not the expected call: the call's length.
		constexpr std::size_t kShownCallBytes = 5;

		template <class F> [[nodiscard]] std::uintptr_t CodeAddress(F* a_function) noexcept
		{
			return reinterpret_cast<std::uintptr_t>(a_function);
		}

		// A place as a line names it: "<module>+0x<offset>", or its address alone when there is no
		// room for the name.
		class Where
		{
		public:
			Where(const GameAccess& a_game, std::uint64_t a_address) noexcept
			{
				try {
					_name = PlaceName(a_game, a_address);
				} catch (...) {
					const auto written =
					    fmt::format_to_n(_fallback.data(), _fallback.size(), "0x{:016X}", a_address).size;
					_fallbackSize = written < _fallback.size() ? written : _fallback.size();
				}
			}

			[[nodiscard]] std::string_view view() const noexcept
			{
				return _name.empty() ? std::string_view{_fallback.data(), _fallbackSize} : std::string_view{_name};
			}

		private:
			std::string _name;
			std::array<char, 24> _fallback{};
			std::size_t _fallbackSize{0};
		};

		class Installation
		{
		public:
			explicit Installation(PatchableGame& a_game) noexcept : _game(a_game) {}

			void run() noexcept
			{
				SKSE::log::info("Hooking...");
				// Every place is looked at before anything is written; then, patch by patch, what was
				// found is said and what passed is written. A line that names another plugin's hook
				// follows its write, so that it never contradicts a write that failed.
				const auto findings = CheckPatches(_game);
				const auto& callA = findings[IndexOf(kCallAPatch)];
				write_call(findings[IndexOf(kAnnotationsPatch)],
				           CodeAddress(&SynchronizedClipHooks::AnnotationsToTriggers), nullptr);
				const bool callAWritten = write_call(callA, CodeAddress(&SynchronizedClipHooks::HookedCallA),
				                                     &SynchronizedClipHooks::savedCallA);
				write_call(findings[IndexOf(kCallBPatch)], CodeAddress(&SynchronizedClipHooks::HookedCallB),
				           &SynchronizedClipHooks::savedCallB);
				write_nops(findings[IndexOf(kNopPatch)], callA.passed() && !callAWritten);
				write_entry(findings[IndexOf(kActivatePatch)]);

				if (_missed == 0) {
					SKSE::log::info("...success");
				} else {
					SKSE::log::error("{} of {} patches were not written", _missed, kPatchCount);
				}
			}

		private:
			[[nodiscard]] Where where(std::uint64_t a_address) const noexcept { return {_game, a_address}; }

			// Why the look left a patch out, in the plugin's words.
			void report(const PatchFinding& a_finding) noexcept
			{
				const auto& patch = a_finding.patch;
				switch (a_finding.finding) {
				case Finding::passed:
					return;
				case Finding::no_location:
					++_missed;
					SKSE::log::error("patch {} ({}) was not written: its engine location resolves to address 0",
					                 patch.number, patch.what);
					return;
				case Finding::unreadable:
					missed(a_finding, "its bytes cannot be read");
					return;
				case Finding::not_expected:
					++_missed;
					SKSE::log::error("patch {} ({}) at {} was not written: the game's code there is not the expected "
					                 "call (found {:02X}); this game version's code differs from what the plugin was "
					                 "made for",
					                 patch.number, patch.what, where(a_finding.address).view(),
					                 fmt::join(a_finding.found().first(kShownCallBytes), " "));
					return;
				case Finding::call_to_no_code:
					++_missed;
					SKSE::log::error(
					    "patch {} ({}) at {} was not written: the call there leads to {}, memory that "
					    "holds no code; this game version's code differs from what the plugin was made for",
					    patch.number, patch.what, where(a_finding.address).view(), where(a_finding.previous).view());
					return;
				case Finding::held_by_jump:
					++_missed;
					SKSE::log::error("patch {} ({}) at {} was not written: {} already holds it with a jump; the two "
					                 "plugins cannot share it",
					                 patch.number, patch.what, where(a_finding.address).view(),
					                 where(a_finding.holder.value_or(a_finding.previous)).view());
					return;
				case Finding::long_instruction:
					++_missed;
					if (a_finding.holder) {
						SKSE::log::error("patch {} ({}) at {} was not written: {} holds it with a jump of more than "
						                 "five bytes (found {:02X}); the no-operations would cut it in two",
						                 patch.number, patch.what, where(a_finding.address).view(),
						                 where(*a_finding.holder).view(), fmt::join(a_finding.found(), " "));
					} else {
						SKSE::log::error("patch {} ({}) at {} was not written: an instruction of more than five bytes "
						                 "begins there (found {:02X}); the no-operations would cut it in two",
						                 patch.number, patch.what, where(a_finding.address).view(),
						                 fmt::join(a_finding.found(), " "));
					}
					return;
				case Finding::function_left:
					function_left(a_finding);
					return;
				case Finding::entry_empty:
					missed(a_finding, "the entry is empty; this game version's class table differs from what the "
					                  "plugin was made for");
					return;
				case Finding::entry_not_code:
					++_missed;
					SKSE::log::error("patch {} ({}) at {} was not written: the entry leads to {}, which is not "
					                 "executable code; this game version's class table differs from what the plugin "
					                 "was made for",
					                 patch.number, patch.what, where(a_finding.address).view(),
					                 where(a_finding.previous).view());
					return;
				}
				++_missed; // a finding this step does not know: the patch is left out
			}

			void function_left(const PatchFinding& a_finding) noexcept
			{
				++_missed;
				SKSE::log::error("patch {} ({}) at {} was not written: it lies in the function of patch {}, which is "
				                 "not written either",
				                 a_finding.patch.number, a_finding.patch.what, where(a_finding.address).view(),
				                 kNopFunctionPatch.number);
			}

			// Another plugin's hook on a place that passed: called in turn, or no longer run.
			void taken_over(const PatchFinding& a_finding) const noexcept
			{
				const auto& patch = a_finding.patch;
				const std::string_view form = patch.kind == PatchKind::entry       ? "entry"
				                              : a_finding.holding == Holding::jump ? "jump"
				                                                                   : "call";
				const auto site = where(a_finding.address);
				const auto holder = where(*a_finding.holder);
				if (patch.callsPrevious) {
					SKSE::log::info("patch {}: the {} at {} already leads to {}; {} calls it in turn", patch.number,
					                form, site.view(), holder.view(), patch.hook);
				} else {
					SKSE::log::warn("patch {}: the {} at {} led to {}; that plugin's hook there no longer runs",
					                patch.number, form, site.view(), holder.view());
				}
			}

			void missed(const PatchFinding& a_finding, std::string_view a_why) noexcept
			{
				++_missed;
				SKSE::log::error("patch {} ({}) at {} was not written: {}", a_finding.patch.number,
				                 a_finding.patch.what, where(a_finding.address).view(), a_why);
			}

			void unwritable(const PatchFinding& a_finding) noexcept
			{
				missed(a_finding, "its page protection could not be raised");
			}

			// True when the call was written.
			bool write_call(const PatchFinding& a_finding, std::uintptr_t a_destination,
			                std::uint64_t* a_saved) noexcept
			{
				if (!a_finding.passed()) {
					report(a_finding);
					return false;
				}
				if (!_game.reserve_stub_block()) {
					missed(a_finding, "no trampoline block");
					return false;
				}
				// In place before the site can lead to the hook that calls it; should the site stay
				// unchanged, it is still what the call reaches.
				if (a_saved) {
					*a_saved = a_finding.previous;
				}
				if (!_game.write_call(a_finding.address, a_destination)) {
					unwritable(a_finding);
					return false;
				}
				written(a_finding);
				return true;
			}

			// a_functionLeft: call A passed its look but was not written, so its function is left whole.
			void write_nops(const PatchFinding& a_finding, bool a_functionLeft) noexcept
			{
				if (!a_finding.passed()) {
					report(a_finding);
				} else if (a_functionLeft) {
					function_left(a_finding);
				} else if (!_game.write_bytes(a_finding.address, kNops.data(), kNops.size())) {
					unwritable(a_finding);
				} else {
					written(a_finding);
				}
			}

			void write_entry(const PatchFinding& a_finding) noexcept
			{
				if (!a_finding.passed()) {
					report(a_finding);
					return;
				}
				// In place before the entry can lead to the hook that calls it.
				LogHooks::savedActivate = a_finding.previous;
				const auto replacement =
				    static_cast<std::uint64_t>(CodeAddress(&LogHooks::BSSynchronizedClipGenerator_Activate));
				if (!_game.write_bytes(a_finding.address, &replacement, sizeof(replacement))) {
					unwritable(a_finding);
					return;
				}
				written(a_finding);
			}

			// A patch that went in over another plugin's hook says so.
			void written(const PatchFinding& a_finding) const noexcept
			{
				if (a_finding.holder) {
					taken_over(a_finding);
				}
			}

			PatchableGame& _game;
			std::size_t _missed{0};
		};
	} // namespace

	void InstallPatches(PatchableGame& a_game) noexcept
	{
		Installation{a_game}.run();
	}
} // namespace Hooks
