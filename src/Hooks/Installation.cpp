#include "Hooks/Installation.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "Hooks/DiffersWords.h"
#include "SKSE/Logger.h"

namespace Hooks
{
	namespace
	{
		// The bytes an error line shows of a place that is not the expected call: the call's length.
		constexpr std::size_t kShownCallBytes = 5;

		constexpr std::string_view kUnwritable = "its page protection could not be raised";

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

		// A reason with its variable parts; empty when there is no room for it, and the line still
		// names the patch.
		template <class... Args>
		[[nodiscard]] std::string Why(fmt::format_string<Args...> a_why, Args&&... a_args) noexcept
		{
			try {
				return fmt::format(a_why, std::forward<Args>(a_args)...);
			} catch (...) {
				return {};
			}
		}
	} // namespace

	Installation::Installation(PatchableGame& a_game) noexcept : _game(a_game)
	{
		SKSE::log::info("Hooking...");
		// Every place is looked at before anything is written; then, patch by patch, what was found
		// is said and what passed is written. A line that names another plugin's hook follows its
		// write, so that it never contradicts a write that failed.
		_findings = CheckPatches(_game);
	}

	void Installation::write(const Patch& a_patch) noexcept
	{
		const auto& finding = _findings[IndexOf(a_patch)];
		if (!finding.passed()) {
			report(finding);
			return;
		}
		bool written = false;
		switch (a_patch.kind) {
		case PatchKind::call:
			written = write_call(finding);
			break;
		case PatchKind::nops:
			written = write_nops(finding);
			break;
		case PatchKind::entry:
			written = write_entry(finding);
			break;
		}
		_written[IndexOf(a_patch)] = written;
		// A patch that went in over another plugin's hook says so.
		if (written && finding.holder) {
			taken_over(finding);
		}
	}

	void Installation::conclude() noexcept
	{
		if (_missed == 0) {
			SKSE::log::info("...success");
		} else {
			SKSE::log::error("{} of {} patches were not written", _missed, kPatchCount);
		}
	}

	// Why the look left a patch out, in the plugin's words.
	void Installation::report(const PatchFinding& a_finding) noexcept
	{
		const auto where = [&](std::uint64_t a_address) { return Where{_game, a_address}; };
		switch (a_finding.finding) {
		case Finding::passed:
			return;
		case Finding::no_location:
			not_written(a_finding, "its engine location resolves to address 0");
			return;
		case Finding::unreadable:
			not_written(a_finding, "its bytes cannot be read");
			return;
		case Finding::not_expected:
			not_written(a_finding, Why("the game's code there is not the expected call (found {:02X}); {}",
			                           fmt::join(a_finding.found().first(kShownCallBytes), " "), kCodeDiffers));
			return;
		case Finding::call_to_no_code:
			not_written(a_finding, Why("the call there leads to {}, memory that holds no code; {}",
			                           where(a_finding.previous).view(), kCodeDiffers));
			return;
		case Finding::held_by_jump:
			not_written(a_finding, Why("{} already holds it with a jump; the two plugins cannot share it",
			                           where(a_finding.holder.value_or(a_finding.previous)).view()));
			return;
		case Finding::long_instruction:
			if (a_finding.holder) {
				not_written(a_finding, Why("{} holds it with a jump of more than five bytes (found {:02X}); the "
				                           "no-operations would cut it in two",
				                           where(*a_finding.holder).view(), fmt::join(a_finding.found(), " ")));
			} else {
				not_written(a_finding, Why("an instruction of more than five bytes begins there (found {:02X}); the "
				                           "no-operations would cut it in two",
				                           fmt::join(a_finding.found(), " ")));
			}
			return;
		case Finding::function_left:
			function_left(a_finding);
			return;
		case Finding::entry_empty:
			not_written(a_finding, Why("the entry is empty; {}", kTableDiffers));
			return;
		case Finding::entry_not_code:
			not_written(a_finding, Why("the entry leads to {}, which is not executable code; {}",
			                           where(a_finding.previous).view(), kTableDiffers));
			return;
		}
		not_written(a_finding, "the installation does not know what its look found there");
	}

	// The one line of a patch that stays out: "patch N (what) at <place> was not written: <why>",
	// without the place when its location resolves to nothing.
	void Installation::not_written(const PatchFinding& a_finding, std::string_view a_why) noexcept
	{
		++_missed;
		const auto& patch = a_finding.patch;
		if (a_finding.address == 0) {
			SKSE::log::error("patch {} ({}) was not written: {}", patch.number, patch.what, a_why);
		} else {
			SKSE::log::error("patch {} ({}) at {} was not written: {}", patch.number, patch.what,
			                 Where{_game, a_finding.address}.view(), a_why);
		}
	}

	void Installation::function_left(const PatchFinding& a_finding) noexcept
	{
		not_written(a_finding,
		            Why("it lies in the function of patch {}, which is not written either", kNopFunctionPatch.number));
	}

	// Another plugin's hook on a place that passed: called in turn, or no longer run.
	void Installation::taken_over(const PatchFinding& a_finding) const noexcept
	{
		const auto& patch = a_finding.patch;
		const std::string_view form = patch.kind == PatchKind::entry       ? "entry"
		                              : a_finding.holding == Holding::jump ? "jump"
		                                                                   : "call";
		const Where site{_game, a_finding.address};
		const Where holder{_game, *a_finding.holder};
		if (patch.callsPrevious()) {
			SKSE::log::info("patch {}: the {} at {} already leads to {}; {} calls it in turn", patch.number, form,
			                site.view(), holder.view(), patch.hook.name);
		} else {
			SKSE::log::warn("patch {}: the {} at {} led to {}; that plugin's hook there no longer runs", patch.number,
			                form, site.view(), holder.view());
		}
	}

	bool Installation::write_call(const PatchFinding& a_finding) noexcept
	{
		const auto& patch = a_finding.patch;
		if (!_game.reserve_stub_block()) {
			not_written(a_finding, "no trampoline block");
			return false;
		}
		// In place before the site can lead to the hook that calls it; should the site stay
		// unchanged, it is still what the call reaches.
		if (patch.saved) {
			*patch.saved = a_finding.previous;
		}
		if (!_game.write_call(a_finding.address, patch.hook.address())) {
			not_written(a_finding, kUnwritable);
			return false;
		}
		return true;
	}

	bool Installation::write_nops(const PatchFinding& a_finding) noexcept
	{
		// The call of their function passed its look but was not written: the function is left whole.
		if (!_written[IndexOf(kNopFunctionPatch)]) {
			function_left(a_finding);
			return false;
		}
		if (!_game.write_bytes(a_finding.address, kNops.data(), kNops.size())) {
			not_written(a_finding, kUnwritable);
			return false;
		}
		return true;
	}

	bool Installation::write_entry(const PatchFinding& a_finding) noexcept
	{
		const auto& patch = a_finding.patch;
		// In place before the entry can lead to the hook that calls it.
		if (patch.saved) {
			*patch.saved = a_finding.previous;
		}
		const auto replacement = static_cast<std::uint64_t>(patch.hook.address());
		if (!_game.write_bytes(a_finding.address, &replacement, sizeof(replacement))) {
			not_written(a_finding, kUnwritable);
			return false;
		}
		return true;
	}

	void SynchronizedClipHooks::Install(Installation& a_installation) noexcept
	{
		for (const auto* patch : {&kAnnotationsPatch, &kCallAPatch, &kCallBPatch, &kNopPatch}) {
			a_installation.write(*patch);
		}
	}

	void InstallPatches(PatchableGame& a_game) noexcept
	{
		Installation installation{a_game};
		SynchronizedClipHooks::Install(installation);
		installation.write(kActivatePatch);
		installation.conclude();
	}
} // namespace Hooks
