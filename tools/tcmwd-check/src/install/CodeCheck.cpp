/*
 * Tries the plugin's patches against the executable file on disk and tells which would be written,
 * which would be left alone and which the file cannot show. check_code first settles whether the
 * file and the address library can answer at all, then places the patches, lets
 * Hooks::CheckPatches look at them through an ImageAccess, and has judge_patch turn each finding
 * into a verdict. The resulting CodeCheck is then read by code_findings for the report's lines and
 * by partial_start for the verdict's words. Either not_checked holds a reason and patches is
 * empty, or the patches carry their own verdicts.
 */
#include "install/CodeCheck.h"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "Hooks/DiffersWords.h"
#include "Hooks/PatchFindings.h"
#include "REL/AddressLibrary.h"
#include "SKSE/BranchCode.h"
#include "base/Words.h"
#include "install/ImageAccess.h"

namespace tcmwd::check
{
	namespace
	{
		// The section a store's copy protection adds; the program then starts in it.
		constexpr std::string_view wrapper_section = ".bind";
		// Where the game's code and its start lie; a linker may split the code into several of them.
		constexpr std::string_view code_section = ".text";

		// Both the name and the executable flag are asked for, so a data section that happens to
		// be called .text does not pass.
		[[nodiscard]] bool is_code_section(const PeSection& a_section) noexcept
		{
			return a_section.name == code_section && a_section.executable();
		}

		[[nodiscard]] std::string hex_bytes(std::span<const std::uint8_t> a_bytes)
		{
			// Two digits for each byte, with a space between: 0xE8 and 0x0F give "E8 0F".
			return fmt::format("{:02X}", fmt::join(a_bytes, " "));
		}

		// The words for a patch the plugin would leave alone.
		[[nodiscard]] std::string left_alone_text(const Hooks::PatchFinding& a_finding, const PatchCheck& a_check)
		{
			// The head names the place, which judge_patch leaves unset for address 0; that is why
			// the no_location case builds its own sentence without it.
			const auto head = fmt::format("patch {} ({}) at {}", a_check.number(), a_check.what(), a_check.place);
			const auto loss = Hooks::WordsOf(a_finding.patch.lost).outcome;
			const auto lead = [&](std::string_view a_why) {
				return fmt::format("{}: {}; the plugin will leave it alone and {}", head, a_why, loss);
			};
			const auto& bytes = a_check.bytes;
			// value_or returns a temporary, and binding it to a reference keeps it alive to the
			// end of the function. judge_patch sets the holder for the three findings whose words
			// use it.
			const auto& to = a_check.holder.value_or("");
			switch (a_finding.finding) {
			case Hooks::Finding::no_location:
				return fmt::format("patch {} ({}): its engine location resolves to address 0; the plugin will "
				                   "leave it alone and {}",
				                   a_check.number(), a_check.what(), loss);
			case Hooks::Finding::unreadable:
				return lead("its bytes cannot be read where the address library places it");
			case Hooks::Finding::not_expected:
				return fmt::format("{} holds {}, not the expected call: {}; the plugin will leave it alone and {}",
				                   head, bytes, Hooks::kCodeDiffers, loss);
			case Hooks::Finding::call_to_no_code:
				return fmt::format("{} holds a call ({}) to {}, which holds no code: {}; the plugin will leave it "
				                   "alone and {}",
				                   head, bytes, to, Hooks::kCodeDiffers, loss);
			case Hooks::Finding::held_by_jump:
				return fmt::format("{} holds a jump ({}) out of the game's code, to {}: the file was changed; the "
				                   "plugin will leave it alone and {}",
				                   head, bytes, to, loss);
			case Hooks::Finding::long_instruction:
				return fmt::format("{} holds {}, an instruction longer than the five bytes the plugin overwrites: "
				                   "{}; the plugin will leave it alone and {}",
				                   head, bytes, Hooks::kCodeDiffers, loss);
			case Hooks::Finding::function_left:
				return fmt::format("{} lies in the function of patch {}, which the plugin leaves alone; it will "
				                   "leave this one alone too and {}",
				                   head, Hooks::kNopFunctionPatch.number, loss);
			case Hooks::Finding::entry_empty:
				return fmt::format("{} holds 0: {}; the plugin will leave it alone and {}", head, Hooks::kTableDiffers,
				                   loss);
			case Hooks::Finding::entry_not_code:
				return fmt::format("{} leads to {}, which holds no code: {}; the plugin will leave it alone and {}",
				                   head, to, Hooks::kTableDiffers, loss);
			case Hooks::Finding::passed:
				break;
			}
			return head;
		}

		// Where the address library (or, under VR, the fixed offset) places a location.
		[[nodiscard]] std::optional<std::uint64_t> offset_of(const Hooks::PluginId& a_id, REL::Runtime a_runtime,
		                                                     const LibraryResult* a_library) noexcept
		{
			// Under VR a fixed offset wins and the library is not looked at. A VR entry whose
			// offset is 0 goes on to the lookup by id, like the other runtimes.
			if (a_runtime == REL::Runtime::VR && a_id.vrOffset != 0) {
				return a_id.vrOffset;
			}
			const auto id = a_id.for_runtime(a_runtime);
			// An id of 0 stands for no id in this runtime, and the table is searched only when the
			// library was read with status ok.
			if (id == 0 || !a_library || a_library->status() != LibraryStatus::ok) {
				return std::nullopt;
			}
			return REL::find_offset(a_library->table, id);
		}
	} // namespace

	// A patch left alone settles the answer, even when others could not be checked: one left alone
	// and five not checked give false, while one written and five not checked give no answer.
	std::optional<bool> CodeCheck::fits() const noexcept
	{
		if (std::any_of(patches.begin(), patches.end(),
		                [](const PatchCheck& p) { return p.verdict == PatchVerdict::left_alone; })) {
			return false;
		}
		// The test for an empty list matters: without it a check that judged no patch would end in
		// true.
		if (not_checked || patches.empty() || std::any_of(patches.begin(), patches.end(), [](const PatchCheck& p) {
			    return p.verdict == PatchVerdict::not_checked;
		    })) {
			return std::nullopt;
		}
		return true;
	}

	// a_rva counts from the image base, not from the start of the file. The tests go from the
	// broadest reason to the narrowest, and the first that applies is the answer.
	OfflineGap offline_gap(const PeImage& a_image, std::uint64_t a_rva) noexcept
	{
		const auto* section = a_image.section_at(a_rva);
		if (!section) {
			return OfflineGap::outside_sections;
		}
		// Asked before the wrapper, since a section without data in the file shows nothing whether
		// the program is wrapped or not.
		if (!section->has_file_data()) {
			return OfflineGap::no_file_data;
		}
		// A wrapper leaves the data sections alone; it encrypts the code and starts the program in its
		// own section, which unpacks the code when the game runs. A program that starts in a code
		// section (the first of two, say) shows no wrapper, nor does one whose start lies in no section.
		if (section->executable()) {
			const auto sections = a_image.sections();
			const bool bound = std::any_of(sections.begin(), sections.end(),
			                               [](const PeSection& s) { return s.name == wrapper_section; });
			// The .bind section is the plainer sign, so it is named even when the program also
			// starts outside .text.
			if (bound) {
				return OfflineGap::bound;
			}
			const auto* start = a_image.section_at(a_image.entry_point());
			if (start && !is_code_section(*start)) {
				return OfflineGap::started_elsewhere;
			}
		}
		return OfflineGap::none;
	}

	namespace
	{
		// Why the file cannot show the code at the places at all; absent when it can.
		[[nodiscard]] std::optional<std::string> cannot_check(const PeImage& a_image, std::string_view a_exeName,
		                                                      REL::Runtime a_runtime, const LibraryResult* a_library)
		{
			// What lies past the end of a file cut short is not the game's code: it is never judged.
			if (a_image.file_size() < a_image.sections_end()) {
				return fmt::format("{} is cut short, so the code at the places of the patches is not all in the file",
				                   a_exeName);
			}
			// VR passes without a library because its places can come from fixed offsets. If one
			// of them still needs an id, place_patches gives the reason.
			if (a_runtime == REL::Runtime::VR || (a_library && a_library->status() == LibraryStatus::ok)) {
				return std::nullopt;
			}
			// Must stand before the sentence below, which reads the library's path and status
			// through the pointer.
			if (!a_library) {
				return std::string{"the address library could not be read"};
			}
			return fmt::format("the address library {} {}, and the places of the patches come from it",
			                   a_library->relative,
			                   a_library->status() == LibraryStatus::missing ? "is missing" : "cannot be used");
		}

		// Where the patches go in the file placed at its preferred base; the reason instead when the
		// address library lacks the place of one.
		[[nodiscard]] std::optional<std::string> place_patches(const PeImage& a_image, REL::Runtime a_runtime,
		                                                       const LibraryResult* a_library,
		                                                       Hooks::EnginePlaces& a_places)
		{
			// The places are absolute addresses, base plus offset: a base of 0x140000000 and an
			// offset of 0x1000 give 0x140001000. judge_patch takes the same base off again.
			const auto base = static_cast<std::uintptr_t>(a_image.image_base());
			const Hooks::PluginId* missing = nullptr;
			a_places = Hooks::PlacesOf([&](const Hooks::PluginId& a_location) -> std::uintptr_t {
				const auto offset = offset_of(a_location, a_runtime, a_library);
				if (!offset) {
					// The first missing location is kept for the message. Returning 0 lets
					// PlacesOf finish, and the places it built are not used, since check_code
					// stops as soon as there is a reason.
					missing = missing ? missing : &a_location;
					return 0;
				}
				return base + static_cast<std::uintptr_t>(*offset);
			});
			if (!missing) {
				return std::nullopt;
			}
			return fmt::format("the address library lacks id {} ({}), the place of a patch",
			                   missing->for_runtime(a_runtime), missing->what);
		}

		// One patch as the look found it, and the verdict: written, left alone, or not shown by the
		// file. a_earlier: the patches judged before it.
		[[nodiscard]] PatchCheck judge_patch(const Hooks::PatchFinding& a_finding, const PeImage& a_image,
		                                     const ImageAccess& a_access, const std::vector<PatchCheck>& a_earlier)
		{
			// The check points at its row in kPatches, from which the later words take the number,
			// the description and the loss.
			PatchCheck check{&Hooks::kPatches[Hooks::IndexOf(a_finding.patch)]};
			check.finding = a_finding.finding;
			// A call's own five bytes, as the plugin's log shows them; a longer form's or an entry's in full.
			const auto found = a_finding.found();
			// first() must not be asked for more bytes than the span holds, so a call of which
			// fewer than five bytes were found is shown as far as it goes.
			check.bytes = hex_bytes(a_finding.patch.kind == Hooks::PatchKind::call
			                            ? found.first(std::min(found.size(), SKSE::detail::branch5_size))
			                            : found);
			// Address 0 means the location did not resolve. Taking the base from it would wrap
			// round to a meaningless offset, so no place, gap or section is worked out.
			if (a_finding.address != 0) {
				check.place = Hooks::PlaceName(a_access, a_finding.address);
				const auto rva = a_finding.address - static_cast<std::uintptr_t>(a_image.image_base());
				check.gap = offline_gap(a_image, rva);
				if (const auto* section = a_image.section_at(rva)) {
					check.section = section->name;
				}
			}
			// Another plugin's hook is never on disk: only a place the bytes lead to that is the reason
			// itself is named.
			if (a_finding.finding == Hooks::Finding::call_to_no_code ||
			    a_finding.finding == Hooks::Finding::held_by_jump ||
			    a_finding.finding == Hooks::Finding::entry_not_code) {
				// The holder is named when the look found one; otherwise the place the bytes led
				// to before stands in.
				check.holder = Hooks::PlaceName(a_access, a_finding.holder.value_or(a_finding.previous));
			}
			// The no-operations follow their function's patch: when the file cannot show that one, it
			// cannot show them either.
			constexpr auto function = Hooks::IndexOf(Hooks::kNopFunctionPatch);
			// a_earlier is indexed by a patch's position in kPatches, which holds as long as the
			// findings come in the table's order. The size test guards the access when the
			// function's patch has not been judged yet.
			const bool afterUnchecked = a_finding.finding == Hooks::Finding::function_left &&
			                            a_earlier.size() > function &&
			                            a_earlier[function].verdict == PatchVerdict::not_checked;
			// The gap goes first: bytes read from a wrapped section prove nothing, so neither a
			// pass nor a failure found there counts.
			if (check.gap != OfflineGap::none || afterUnchecked) {
				check.verdict = PatchVerdict::not_checked;
				// With no gap of its own the patch takes over the gap and section of the
				// function's patch, so that add_unchecked_lines puts both in the same line.
				if (check.gap == OfflineGap::none) {
					check.gap = a_earlier[function].gap;
					check.section = a_earlier[function].section;
				}
			} else if (a_finding.passed()) {
				check.verdict = PatchVerdict::written;
			} else {
				check.verdict = PatchVerdict::left_alone;
				// The text is made last because it reads the place, the bytes and the holder
				// filled in above. Patches with another verdict get no text.
				check.text = left_alone_text(a_finding, check);
			}
			return check;
		}

		// The numbers come in the order of the patches, which patch_list relies on to recognise a
		// run.
		[[nodiscard]] std::vector<int> numbers_of(const CodeCheck& a_check, PatchVerdict a_verdict)
		{
			std::vector<int> found;
			for (const auto& patch : a_check.patches) {
				if (patch.verdict == a_verdict) {
					found.push_back(patch.number());
				}
			}
			return found;
		}

		// Why the file cannot show the patches of one gap and section.
		[[nodiscard]] std::string gap_words(const PatchCheck& a_first, std::string_view a_exeName,
		                                    std::string_view a_startSection)
		{
			switch (a_first.gap) {
			case OfflineGap::outside_sections:
				return fmt::format("the address library places them outside every section of {}", a_exeName);
			case OfflineGap::no_file_data:
				return fmt::format("the section {} of {} that holds them has no data in the file: it is filled only "
				                   "when the game runs",
				                   a_first.section, a_exeName);
			case OfflineGap::bound:
				return fmt::format("the code section {} of {} is wrapped by a store's copy protection (the file has "
				                   "a {} section): the code in the file is not the code that runs",
				                   a_first.section, a_exeName, wrapper_section);
			// The gap none has no words of its own; add_unchecked_lines passes patches that were
			// not checked, and judge_patch gives those a gap.
			case OfflineGap::started_elsewhere:
			case OfflineGap::none:
				break;
			}
			return fmt::format("the code section {} of {} is wrapped by a store's copy protection (the program "
			                   "starts in {}, which is no {} code section): the code in the file is not the code "
			                   "that runs",
			                   a_first.section, a_exeName, a_startSection, code_section);
		}

		// The patches the file cannot show, one line per reason and section.
		void add_unchecked_lines(const CodeCheck& a_check, std::string_view a_subject, std::string_view a_exeName,
		                         std::vector<ReportLine>& a_lines)
		{
			// The pointers lead into a_check.patches, which does not change while the lines are
			// made.
			std::vector<const PatchCheck*> unchecked;
			for (const auto& patch : a_check.patches) {
				if (patch.verdict == PatchVerdict::not_checked) {
					unchecked.push_back(&patch);
				}
			}
			while (!unchecked.empty()) {
				// A copy of the pointer, not a reference to the vector's element: erase_if takes
				// that element out, while the PatchCheck it leads to stays where it is.
				const auto* first = unchecked.front();
				std::vector<int> group;
				// The first patch matches itself, so each round removes at least one and the loop
				// ends. With patches 1, 2 and 4 wrapped in .text and patch 3 in a section without
				// data, the first round makes a line for "patches 1, 2 and 4" and the second one
				// for "patch 3".
				std::erase_if(unchecked, [&](const PatchCheck* p) {
					if (p->gap != first->gap || p->section != first->section) {
						return false;
					}
					group.push_back(p->number());
					return true;
				});
				a_lines.push_back({std::string{a_subject},
				                   Severity::note,
				                   fmt::format("{} can only be checked in the game: {}; the plugin's log says whether "
				                               "they went in (\"...success\" when all {} did, a line \"patch N ... "
				                               "was not written: ...\" for each one left alone)",
				                               patch_list(group), gap_words(*first, a_exeName, a_check.start_section),
				                               number_in_words(Hooks::kPatchCount)),
				                   {}});
			}
		}
	} // namespace

	CodeCheck check_code(const PeImage& a_image, std::string_view a_exeName, REL::Runtime a_runtime,
	                     const LibraryResult* a_library)
	{
		CodeCheck result;
		// An entry point that lies in no section leaves the name empty. gap_words needs it for a
		// program that starts outside its code.
		if (const auto* start = a_image.section_at(a_image.entry_point())) {
			result.start_section = start->name;
		}
		Hooks::EnginePlaces places{};
		result.not_checked = cannot_check(a_image, a_exeName, a_runtime, a_library);
		// The second reason is looked for only when the first is absent, so the message names the
		// more basic obstacle.
		if (!result.not_checked) {
			result.not_checked = place_patches(a_image, a_runtime, a_library, places);
		}
		// Returning here keeps patches empty beside the reason, the state that fits and
		// code_findings read as not checked.
		if (result.not_checked) {
			return result;
		}
		ImageAccess image{a_image, std::string{a_exeName}, places};
		for (const auto& finding : Hooks::CheckPatches(image)) {
			// judge_patch reads the patches judged so far and returns its result by value before
			// push_back can move the vector's contents.
			result.patches.push_back(judge_patch(finding, a_image, image, result.patches));
		}
		return result;
	}

	std::vector<ReportLine> code_findings(const CodeCheck& a_check, std::string_view a_exeName,
	                                      const REL::Version& a_version)
	{
		constexpr std::string_view subject = "game code";
		std::vector<ReportLine> lines;
		if (a_check.not_checked) {
			lines.push_back({std::string{subject},
			                 Severity::note,
			                 fmt::format("could not be checked: {}", *a_check.not_checked),
			                 {}});
			return lines;
		}
		// The report gets one ok line for all patches, one that lists those written when there are
		// some, or none at all when no patch would be written.
		const auto written = numbers_of(a_check, PatchVerdict::written);
		if (written.size() == a_check.patches.size()) {
			lines.push_back({std::string{subject},
			                 Severity::ok,
			                 fmt::format("all {} patches would be written", number_in_words(Hooks::kPatchCount)),
			                 {}});
		} else if (!written.empty()) {
			lines.push_back(
			    {std::string{subject}, Severity::ok, fmt::format("{} would be written", patch_list(written)), {}});
		}
		for (const auto& patch : a_check.patches) {
			if (patch.verdict != PatchVerdict::left_alone) {
				continue;
			}
			// A jump out of the game's code means that the file was changed, so the advice is
			// about the game's files. The other findings point to a game version whose code
			// differs, where another release of the plugin is the thing to look for.
			auto remedy =
			    patch.finding == Hooks::Finding::held_by_jump
			        ? std::string{verify_files}
			        : fmt::format("look for a release of the plugin for game version {}", a_version.to_string("."));
			lines.push_back({std::string{subject}, Severity::problem, patch.text, std::move(remedy), true});
		}
		add_unchecked_lines(a_check, subject, a_exeName, lines);
		return lines;
	}

	// Counts only the patches left alone. Those not checked are passed over, so a file that shows
	// nothing gives nullopt here just as one where all would be written does.
	std::optional<std::string> partial_start(const CodeCheck& a_check)
	{
		std::vector<int> left;
		std::vector<Hooks::PatchLoss> lost;
		for (const auto& patch : a_check.patches) {
			if (patch.verdict != PatchVerdict::left_alone) {
				continue;
			}
			left.push_back(patch.number());
			lost.push_back(patch.row->lost);
		}
		if (left.empty()) {
			return std::nullopt;
		}
		// Each loss once, in the order the losses are named.
		std::sort(lost.begin(), lost.end());
		// unique drops only equal neighbours, so the sort above has to come first: losses 2, 1, 2
		// become 1, 2, 2 and then 1, 2.
		lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
		std::vector<std::string_view> losses;
		for (const auto loss : lost) {
			losses.push_back(Hooks::WordsOf(loss).ability);
		}
		// Two losses read "it would not A, nor B", so the ability words have to fit after "would
		// not".
		return fmt::format("would start, but leave {} alone: it would not {}", patch_list(left),
		                   fmt::join(losses, ", nor "));
	}

	// The switch has no default, so that a compiler can warn when a new finding has no name;
	// "unknown" is left for values outside the enumerators.
	std::string_view finding_name(Hooks::Finding a_finding) noexcept
	{
		switch (a_finding) {
		case Hooks::Finding::passed:
			return "passed";
		case Hooks::Finding::no_location:
			return "no location";
		case Hooks::Finding::unreadable:
			return "cannot be read";
		case Hooks::Finding::not_expected:
			return "not the expected call";
		case Hooks::Finding::call_to_no_code:
			return "call to no code";
		case Hooks::Finding::held_by_jump:
			return "held by a jump";
		case Hooks::Finding::long_instruction:
			return "longer instruction";
		case Hooks::Finding::function_left:
			return "function left alone";
		case Hooks::Finding::entry_empty:
			return "empty entry";
		case Hooks::Finding::entry_not_code:
			return "entry to no code";
		}
		return "unknown";
	}

	std::string_view verdict_name(PatchVerdict a_verdict) noexcept
	{
		switch (a_verdict) {
		case PatchVerdict::written:
			return "would be written";
		case PatchVerdict::left_alone:
			return "left alone";
		// Shares the words after the switch, which also serve a value outside the enumerators.
		case PatchVerdict::not_checked:
			break;
		}
		return "not checked";
	}

	std::string_view gap_name(OfflineGap a_gap) noexcept
	{
		switch (a_gap) {
		case OfflineGap::none:
			return "none";
		case OfflineGap::outside_sections:
			return "outside the sections";
		case OfflineGap::no_file_data:
			return "no data in the file";
		case OfflineGap::bound:
			return "wrapped (.bind section)";
		// As with the verdicts, the last gap takes the words after the switch.
		case OfflineGap::started_elsewhere:
			break;
		}
		return "wrapped (starts outside the code)";
	}

	// Expects the numbers in ascending order and without repeats; the test for a run looks at the
	// first, the last and the count, not at the numbers between.
	std::string patch_list(const std::vector<int>& a_numbers)
	{
		if (a_numbers.empty()) {
			return "no patch";
		}
		if (a_numbers.size() == 1) {
			return fmt::format("patch {}", a_numbers.front());
		}
		// For 3, 4, 5 the span 5 - 3 + 1 equals the count 3, giving "patches 3 to 5". For 1, 2, 4
		// the span is 4 and the numbers are listed. Two numbers are always listed, as "patches 1
		// and 2".
		const bool run =
		    a_numbers.size() > 2 && a_numbers.back() - a_numbers.front() + 1 == static_cast<int>(a_numbers.size());
		if (run) {
			return fmt::format("patches {} to {}", a_numbers.front(), a_numbers.back());
		}
		// At least two numbers are left at this point, so the head is not empty and "and" joins it
		// to the last.
		std::vector<int> head(a_numbers.begin(), a_numbers.end() - 1);
		return fmt::format("patches {} and {}", fmt::join(head, ", "), a_numbers.back());
	}
} // namespace tcmwd::check
