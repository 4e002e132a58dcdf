#pragma once

// Whether the five patches would go in: the installation's own look at the places, run over the
// executable file (ImageAccess) where the address library says the places are. Where the file's
// code is not the code that will run (a section wrapped by a store's copy protection, or one with
// no data in the file), the patches there are left to the game to check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Hooks/PatchFindings.h"
#include "REL/Version.h"
#include "install/LibraryCheck.h"
#include "install/PeImage.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	enum class PatchVerdict : std::uint8_t
	{
		written,     // the plugin would write it
		left_alone,  // the plugin would leave it unwritten
		not_checked, // the file does not show the code that will run there
	};

	// Why a place could not be judged from the file.
	enum class OfflineGap : std::uint8_t
	{
		none,
		outside_sections, // no section of the file holds it
		no_file_data,     // its section has no data in the file
		// Its code section is wrapped by a store's copy protection: the file has the wrapper's
		// section, or the program starts in a section that is not a .text code section.
		bound,
		started_elsewhere,
	};

	struct PatchCheck
	{
		const Hooks::Patch* row{nullptr}; // its row of Hooks::kPatches, never null in a CodeCheck
		PatchVerdict verdict{PatchVerdict::not_checked};
		std::string place;                              // "SkyrimSE.exe+0x14C"; empty when the place is unknown
		Hooks::Finding finding{Hooks::Finding::passed}; // what the look found
		std::string bytes;                              // the bytes found there, "E8 00 00 00 00"
		std::optional<std::string> holder;              // the place the bytes lead to, where that is the reason
		std::string text;                               // a left-alone patch: the report's words for it
		OfflineGap gap{OfflineGap::none};
		std::string section; // the section that holds the place, when there is one

		[[nodiscard]] int number() const noexcept { return row->number; }
		[[nodiscard]] std::string_view what() const noexcept { return row->what; } // "call to HookedCallA"
	};

	struct CodeCheck
	{
		// Why the code could not be checked at all; absent when it was.
		std::optional<std::string> not_checked;
		std::vector<PatchCheck> patches;
		std::string start_section; // the section the program starts in; empty when none holds its start

		// True when every patch was checked and would be written, false when any would be left
		// alone, absent when that is not known.
		[[nodiscard]] std::optional<bool> fits() const noexcept;
	};

	// Looks at the places under the runtime; a_library is absent when no library could be read.
	[[nodiscard]] CodeCheck check_code(const PeImage& a_image, std::string_view a_exeName, REL::Runtime a_runtime,
	                                   const LibraryResult* a_library);

	// Why the file's bytes at the relative virtual address are not the code that will run there.
	[[nodiscard]] OfflineGap offline_gap(const PeImage& a_image, std::uint64_t a_rva) noexcept;

	// The report's lines on the game's code; a_version names the release a player should look for.
	[[nodiscard]] std::vector<ReportLine> code_findings(const CodeCheck& a_check, std::string_view a_exeName,
	                                                    const REL::Version& a_version);

	// The verdict of a plugin that would start but leave patches alone; absent when none is.
	[[nodiscard]] std::optional<std::string> partial_start(const CodeCheck& a_check);

	// What the look found, as the report names it: "passed", "not the expected call", ...
	[[nodiscard]] std::string_view finding_name(Hooks::Finding a_finding) noexcept;
	[[nodiscard]] std::string_view verdict_name(PatchVerdict a_verdict) noexcept;
	[[nodiscard]] std::string_view gap_name(OfflineGap a_gap) noexcept;

	// "patch 5", "patches 2 and 4", "patches 1 to 4", "patches 1, 3 and 5".
	[[nodiscard]] std::string patch_list(const std::vector<int>& a_numbers);
} // namespace tcmwd::check
