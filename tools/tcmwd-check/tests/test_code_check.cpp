// The look at the game's code, run over small executables: what the plugin would find at each
// place, and where the file cannot show the code that will run.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "GameFolder.h"
#include "Hooks/PluginIds.h"
#include "PeWriter.h"
#include "REL/AddressLibraryNames.h"
#include "TestData.h"
#include "cli/Cli.h"
#include "install/Check.h"
#include "install/Checker.h"
#include "install/CodeCheck.h"
#include "install/ImageAccess.h"
#include "install/PeImage.h"
#include "install/Report.h"

using namespace tcmwd::check;
using tcmwd::check::test::GameFolder;
using tcmwd::check::test::GamePlaces;
using tcmwd::check::test::PeOptions;
using tcmwd::check::test::put_bytes;

namespace
{
	// The address library's file name and the advice in the findings carry this version, so it has
	// to match the ProductVersion in the test executable.
	const REL::Version se_version{1, 5, 97, 0};
	const REL::Version vr_version{1, 4, 15, 0};

	// Where the tests' address library puts each location: the patched functions 0x400 apart from
	// 0x2000 on, the class table at 0x4000.
	[[nodiscard]] constexpr std::uintptr_t test_location(const Hooks::PluginId& a_location) noexcept
	{
		// The class table is dealt with first, as it lies in data; the loop below hands out
		// addresses for functions only.
		if (a_location == Hooks::kActivatePatch.location) {
			return 0x4000;
		}
		std::uintptr_t at = 0x2000;
		// Patches 2 and 4 share a function: the first match returns, so both get the same address.
		// Only a call patch moves the address on, which gives 0x2000 for the annotations, 0x2400
		// for call A and 0x2800 for call B; the no-operations add nothing.
		for (const auto& patch : Hooks::kPatches) {
			if (patch.location == a_location) {
				return at;
			}
			at += patch.kind == Hooks::PatchKind::call ? 0x400 : 0;
		}
		// Reached only for a location that belongs to no patch.
		return 0;
	}

	// Each place joins a location from test_location with the patch's own offset: call A's
	// function at 0x2400 gives the site 0x254C, and the class table at 0x4000 gives the entry
	// 0x4020. These are offsets from the image base, not addresses, so tests that need an address
	// add the base.
	constexpr GamePlaces places = Hooks::PlacesOf(test_location);
	constexpr auto annotations_site = static_cast<std::uint32_t>(places[Hooks::kAnnotationsPatch].address());
	constexpr auto call_a_site = static_cast<std::uint32_t>(places[Hooks::kCallAPatch].address());
	constexpr auto call_b_site = static_cast<std::uint32_t>(places[Hooks::kCallBPatch].address());
	constexpr auto nop_site = static_cast<std::uint32_t>(places[Hooks::kNopPatch].address());
	constexpr auto activate_entry = static_cast<std::uint32_t>(places[Hooks::kActivatePatch].address());

	// An executable in which all five patches fit, unless a_change spoils it. The change runs
	// after the good code is planted, so its bytes win. The default is an empty function, which
	// has to be tested for, since calling it would throw.
	[[nodiscard]] PeOptions game_exe(const std::function<void(PeOptions&)>& a_change = {})
	{
		PeOptions options;
		tcmwd::check::test::add_game_code(options, places);
		if (a_change) {
			a_change(options);
		}
		return options;
	}

	// The section has to exist, as the result of the search is used without a look at the end. The
	// reference points into the vector, so adding a section may leave it dangling: fetch it again
	// after a push_back.
	[[nodiscard]] PeOptions::Section& section(PeOptions& a_options, std::string_view a_name)
	{
		return *std::find_if(a_options.sections.begin(), a_options.sections.end(),
		                     [&](const PeOptions::Section& s) { return s.name == a_name; });
	}

	// The address library of the places, with every other id the plugin resolves as well.
	[[nodiscard]] LibraryResult library_of_places(const GamePlaces& a_places = places)
	{
		// Stands for a library that was read and found good, so check_code can be tested without a
		// file on disk.
		LibraryResult library;
		library.findings.fault = LibraryStatus::ok;
		library.relative = "Data/SKSE/Plugins/version-1-5-97-0.bin";
		library.table = tcmwd::check::test::plugin_entries(REL::Runtime::SE);
		// Moves only the entries the patches use; the others keep the offsets from plugin_entries.
		// Patches with the same id also have the same location, so writing it twice does no harm.
		for (auto& entry : library.table) {
			for (const auto& patch : Hooks::kPatches) {
				if (entry.id == patch.location.se) {
					entry.offset = a_places[patch].location;
				}
			}
		}
		return library;
	}

	// One patch's outcome, as a test names it: "written", "left alone: <finding>", "not checked: <why>".
	[[nodiscard]] std::string outcome(const PatchCheck& a_patch)
	{
		// finding is read only for a patch left alone and gap only for one not checked. The last
		// case breaks out instead of returning, so the function has a return on every path.
		switch (a_patch.verdict) {
		case PatchVerdict::written:
			return "written";
		case PatchVerdict::left_alone:
			return "left alone: " + std::string{finding_name(a_patch.finding)};
		case PatchVerdict::not_checked:
			break;
		}
		return "not checked: " + std::string{gap_name(a_patch.gap)};
	}

	// One spoiled executable and what has to come of it. change is handed to game_exe, and an
	// empty one means the good file. outcomes[i] belongs to patch i + 1 and uses the words of
	// outcome above.
	struct CodeCase
	{
		std::string name;
		std::function<void(PeOptions&)> change;
		std::array<std::string, 5> outcomes;
		// If this is empty, the bytes are not compared.
		std::string bytes_of_first_left_alone{};

		// GoogleTest finds this through argument-dependent lookup when it prints a parameter.
		// Without it a failure would show the raw bytes of the struct.
		friend void PrintTo(const CodeCase& a_case, std::ostream* a_out) { *a_out << a_case.name; }
	};

	const std::string written = "written";
	const std::string wrapped = "not checked: wrapped (.bind section)";

	class CodeInTheFile : public testing::TestWithParam<CodeCase>
	{};
} // namespace

// Goes straight from the bytes of an executable to the verdicts, without a game folder or a
// report, so a failure here lies in the reading of the file or the judging of the code.
TEST_P(CodeInTheFile, GivesWhatThePluginWouldFind)
{
	const auto& c = GetParam();
	const auto bytes = tcmwd::check::test::write_pe(game_exe(c.change));
	const auto image = PeImage::parse(bytes);
	ASSERT_TRUE(image);
	const auto library = library_of_places();
	const auto code = check_code(*image, "SkyrimSE.exe", REL::Runtime::SE, &library);
	// not_checked is the reason why the code as a whole could not be judged, and it has to be
	// empty before single patches mean anything. A patch that cannot be judged on its own has its
	// reason in gap.
	ASSERT_FALSE(code.not_checked) << *code.not_checked;
	ASSERT_EQ(code.patches.size(), 5u);
	for (std::size_t i = 0; i < 5; ++i) {
		EXPECT_EQ(outcome(code.patches[i]), c.outcomes[i]) << "patch " << i + 1;
		EXPECT_EQ(code.patches[i].number(), static_cast<int>(i + 1));
	}
	const auto left = std::find_if(code.patches.begin(), code.patches.end(),
	                               [](const PatchCheck& p) { return p.verdict == PatchVerdict::left_alone; });
	if (!c.bytes_of_first_left_alone.empty()) {
		// Without this a case that expects bytes, but leaves no patch alone, would read past the
		// last patch.
		ASSERT_NE(left, code.patches.end());
		EXPECT_EQ(left->bytes, c.bytes_of_first_left_alone);
	}
	const bool anyLeft = left != code.patches.end();
	const bool anyUnchecked = std::any_of(code.patches.begin(), code.patches.end(),
	                                      [](const PatchCheck& p) { return p.verdict == PatchVerdict::not_checked; });
	// fits has three answers. One patch left alone is enough for false, even beside others that
	// were not checked. Otherwise one unchecked patch gives no answer at all. true needs all five
	// written. The wrapped cases, with patch 5 written, thus give nullopt.
	EXPECT_EQ(code.fits(), anyLeft ? std::optional{false} : anyUnchecked ? std::nullopt : std::optional{true});
}

// Each case puts one oddity into the good executable. The outcomes also show how far it reaches:
// patches 1 to 4 lie in .text and patch 5 in .rdata, so trouble in one section must not change the
// verdict on the other.
INSTANTIATE_TEST_SUITE_P(
    SmallExecutables, CodeInTheFile,
    testing::Values(
        CodeCase{"planted_sites", {}, {written, written, written, written, written}},
        CodeCase{"moved_code_at_call_b",
                 [](PeOptions& o) {
	                 // 48 8B 05 begins a load from memory, not the near call E8. No other patch
	                 // lies in this function, so the remaining four are written.
	                 put_bytes(o, call_b_site, {0x48, 0x8B, 0x05, 0x11, 0x22});
                 },
                 {written, written, "left alone: not the expected call", written, written},
                 "48 8B 05 11 22"},
        // The no-operations go in only with call A.
        CodeCase{"moved_code_at_call_a",
                 [](PeOptions& o) {
	                 // There is a call in these bytes, but one byte late: the site itself holds
	                 // 90. Patch 4 is left alone with it although its own bytes are as expected.
	                 put_bytes(o, call_a_site, {0x90, 0xE8, 0x00, 0x00, 0x00});
                 },
                 {written, "left alone: not the expected call", written, "left alone: function left alone", written},
                 "90 E8 00 00 00"},
        CodeCase{"a_call_that_leaves_the_image",
                 [](PeOptions& o) {
	                 // The four bytes after E8 are a signed little-endian distance from the next
	                 // instruction: 0x40000000, 1 GiB further on and far outside this small image.
	                 // The opcode is right, so it is the target that counts against it.
	                 put_bytes(o, annotations_site, {0xE8, 0x00, 0x00, 0x00, 0x40});
                 },
                 {"left alone: call to no code", written, written, written, written},
                 "E8 00 00 00 40"},
        CodeCase{"a_class_table_entry_of_0",
                 [](PeOptions& o) {
	                 put_bytes(o, activate_entry, {0, 0, 0, 0, 0, 0, 0, 0});
                 },
                 {written, written, written, written, "left alone: empty entry"},
                 "00 00 00 00 00 00 00 00"},
        CodeCase{"an_entry_that_leads_to_data",
                 [](PeOptions& o) {
	                 // Read little-endian, the entry is 0x140004000. With the usual base of a
	                 // 64-bit executable, 0x140000000, that is offset 0x4000, the class table
	                 // itself: inside the image, but not in code.
	                 put_bytes(o, activate_entry, {0x00, 0x40, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00});
                 },
                 {written, written, written, written, "left alone: entry to no code"}},
        // A long jump's leading bytes at the no-operations: the plugin would cut it in two.
        CodeCase{"a_long_instruction_at_the_no_operations",
                 [](PeOptions& o) {
	                 // 48 B8 begins a ten-byte instruction, a 64-bit constant loaded into rax.
	                 // With its start overwritten, the rest of the constant would run as code.
	                 put_bytes(o, nop_site, {0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8});
                 },
                 {written, written, written, "left alone: longer instruction", written}},
        CodeCase{"a_wrapped_code_section",
                 [](PeOptions& o) {
	                 // Two signs of a wrapper are present, the section's name and a start outside
	                 // .text; the reason given is the section. The class table lies in .rdata, so
	                 // patch 5 is still judged.
	                 o.sections.push_back({".bind", 0x6000, std::vector<std::byte>(0x200, std::byte{0xCC})});
	                 o.entry_point = 0x6000;
                 },
                 {wrapped, wrapped, wrapped, wrapped, written}},
        CodeCase{"a_program_that_starts_outside_the_code",
                 [](PeOptions& o) {
	                 // The same layout with another section name, so the start is the only sign
	                 // left.
	                 o.sections.push_back({".stub", 0x6000, std::vector<std::byte>(0x200, std::byte{0xCC})});
	                 o.entry_point = 0x6000;
                 },
                 {"not checked: wrapped (starts outside the code)", "not checked: wrapped (starts outside the code)",
                  "not checked: wrapped (starts outside the code)", "not checked: wrapped (starts outside the code)",
                  written}},
        // Not a wrapper's doing: nothing shows where the program starts.
        CodeCase{"a_start_in_no_section",
                 [](PeOptions& o) { o.entry_point = 0x9000; },
                 {written, written, written, written, written}},
        // A start in a data section is no linker's: a wrapper's stub lies there.
        CodeCase{
            "a_program_that_starts_in_data",
            [](PeOptions& o) { o.entry_point = static_cast<std::uint32_t>(places[Hooks::kActivatePatch].location); },
            {"not checked: wrapped (starts outside the code)", "not checked: wrapped (starts outside the code)",
             "not checked: wrapped (starts outside the code)", "not checked: wrapped (starts outside the code)",
             written}},
        CodeCase{"a_code_section_without_file_data",
                 [](PeOptions& o) { section(o, ".text").file_data = false; },
                 {"not checked: no data in the file", "not checked: no data in the file",
                  "not checked: no data in the file", "not checked: no data in the file", written}},
        // GNU ld's uninitialised code section: a raw size, but a raw-data pointer of 0.
        CodeCase{"a_code_section_with_a_raw_size_but_no_file_data",
                 [](PeOptions& o) {
	                 auto& code = section(o, ".text");
	                 code.file_data = false;
	                 code.raw_size_without_data = true;
                 },
                 {"not checked: no data in the file", "not checked: no data in the file",
                  "not checked: no data in the file", "not checked: no data in the file", written}},
        CodeCase{"a_data_section_without_file_data",
                 [](PeOptions& o) { section(o, ".rdata").file_data = false; },
                 {written, written, written, written, "not checked: no data in the file"}},
        // Past its file data a section reads as zeros, as in memory.
        CodeCase{"code_past_the_file_data",
                 [](PeOptions& o) {
	                 auto& code = section(o, ".text");
	                 // The size in memory is taken before the bytes are cut, so the section keeps
	                 // its length and the sites stay inside it. Call A at 0x254C lies 0x54C into
	                 // the section, past the 0x100 bytes in the file. In the other order the sites
	                 // would fall outside the section, which is a different outcome.
	                 code.virtual_size = static_cast<std::uint32_t>(code.bytes.size());
	                 code.bytes.resize(0x100); // ahead of every site
                 },
                 {"left alone: not the expected call", "left alone: not the expected call",
                  "left alone: not the expected call", "left alone: function left alone", written},
                 "00 00 00 00 00"},
        CodeCase{"code_in_a_section_that_cannot_be_read",
                 [](PeOptions& o) { section(o, ".text").characteristics = 0x20000020; },
                 {"left alone: cannot be read", "left alone: cannot be read", "left alone: cannot be read",
                  "left alone: function left alone", written}}),
    [](const auto& a_info) { return a_info.param.name; });

TEST(ImageAccess, AnswersAsTheLoadedImage)
{
	auto options = game_exe([](PeOptions& o) {
		auto& code = section(o, ".text");
		// Adds 0x800 bytes that exist only in memory. .text then runs from 0x2000 to 0x3800 while
		// its file data ends at 0x3000, and the numbers below rest on that.
		code.virtual_size = static_cast<std::uint32_t>(code.bytes.size()) + 0x800;
	});
	const auto bytes = tcmwd::check::test::write_pe(options);
	const auto image = PeImage::parse(bytes);
	ASSERT_TRUE(image);
	const auto base = static_cast<std::uintptr_t>(image->image_base());
	// Questions to ImageAccess use addresses as in a running game, the image base plus an offset.
	// That is why each one below adds base.
	const ImageAccess access{*image, "SkyrimSE.exe", {}};

	const auto code = access.query(base + call_a_site);
	ASSERT_TRUE(code.region);
	EXPECT_EQ(code.region->base, base + 0x2000);
	EXPECT_EQ(code.region->size, 0x1800u); // its virtual size, past the file data
	EXPECT_TRUE(REL::vm::is_executable(*code.region));
	const auto data = access.query(base + activate_entry);
	ASSERT_TRUE(data.region);
	EXPECT_TRUE(REL::vm::is_readable(*data.region));
	EXPECT_FALSE(REL::vm::is_executable(*data.region));
	// Between the sections and past the image nothing can be read.
	const auto gap = access.query(base + 0x3900);
	// 0x3900 lies between the end of .text at 0x3800 and the next section at 0x4000. A gap still
	// has a region, one that cannot be read and that contains the address asked for. Past the
	// image and below its base there is no region at all.
	ASSERT_TRUE(gap.region);
	EXPECT_FALSE(REL::vm::is_readable(*gap.region));
	EXPECT_LE(gap.region->base, base + 0x3900);
	EXPECT_GT(gap.region->base + gap.region->size, base + 0x3900);
	EXPECT_FALSE(access.query(base + 0x100000).region);
	EXPECT_FALSE(access.query(base - 1).region);

	// A read across the end of the file data: the bytes there, then zeros.
	std::array<std::uint8_t, 8> across{};
	// The buffer is filled with 0x55 so that a byte the read skips would show: the zeros have to
	// be written. From 0x2FFC, four bytes lie ahead of the end of the file data at 0x3000 and four
	// behind it.
	std::fill(across.begin(), across.end(), std::uint8_t{0x55});
	access.read(base + 0x2FFC, across.data(), across.size());
	EXPECT_EQ(across, (std::array<std::uint8_t, 8>{0xCC, 0xCC, 0xCC, 0xCC, 0, 0, 0, 0}));

	const auto module = access.module_at(base + call_a_site);
	ASSERT_TRUE(module);
	EXPECT_EQ(module->file_name, "SkyrimSE.exe");
	EXPECT_EQ(module->base, base);
	// Findings name a place by file and offset, without the base: call A's function at 0x2400 plus
	// 0x14C.
	EXPECT_EQ(Hooks::PlaceName(access, base + call_a_site), "SkyrimSE.exe+0x254C");
	EXPECT_FALSE(access.module_at(base + 0x100000));
	EXPECT_EQ(access.game_base(), base);
}

// A run without gaps, such as 1, 2, 3, 4, is shortened to its ends. Two numbers, or numbers with
// gaps, are listed with "and" before the last.
TEST(CodeCheck, PatchListsReadAsASentence)
{
	EXPECT_EQ(patch_list({5}), "patch 5");
	EXPECT_EQ(patch_list({2, 4}), "patches 2 and 4");
	EXPECT_EQ(patch_list({1, 2, 3, 4}), "patches 1 to 4");
	EXPECT_EQ(patch_list({1, 3, 5}), "patches 1, 3 and 5");
}

namespace
{
	// Picks the findings on the code and the final verdict in the report's order, so a test can
	// compare the whole list and also notice a line too many. Subjects are compared whole, so
	// those of "plugin file" stay out.
	[[nodiscard]] std::vector<std::string> code_lines(const CheckReport& a_report)
	{
		std::vector<std::string> lines;
		for (const auto& finding : a_report.findings) {
			if (finding.subject == "game code" || finding.subject == "plugin") {
				auto line = fmt::format("[{}] {}: {}", severity_name(finding.severity), finding.subject, finding.text);
				if (!finding.remedy.empty()) {
					line += ". To fix: " + finding.remedy;
				}
				lines.push_back(std::move(line));
			}
		}
		return lines;
	}

	// A game folder with the plugin and the script extender, an address library that puts the places
	// where game_exe has them; a_in names a game folder inside a_game.
	void write_game(const GameFolder& a_game, const PeOptions& a_exe, const std::vector<std::uint64_t>& a_omit = {},
	                const std::string& a_in = {})
	{
		// With no inner folder the prefix must be empty as well, since "/SkyrimSE.exe" would start
		// at the root. For steamapps/common/A the executable goes to
		// steamapps/common/A/SkyrimSE.exe and the address library below the same folder.
		const auto prefix = a_in.empty() ? std::string{} : a_in + "/";
		a_game.install_plugin(a_in);
		a_game.install_script_extender(REL::Runtime::SE, se_version, a_in);
		a_game.write_exe(prefix + "SkyrimSE.exe", a_exe);
		// Leaving out ids gives a library that is well formed but lacks a place, which is a
		// different finding from a missing file. The table is made anew for each game, so the
		// omission stays with this one.
		auto table = library_of_places().table;
		std::erase_if(table, [&](const REL::AddressEntry& e) {
			return std::find(a_omit.begin(), a_omit.end(), e.id) != a_omit.end();
		});
		// Path and format come from the REL functions for this runtime and version, so the name
		// cannot drift from the version the executable states.
		a_game.write(
		    prefix + REL::address_library_path(REL::Runtime::SE, se_version),
		    tcmwd::test::write_binary_library(REL::address_library_format(REL::Runtime::SE), se_version, table));
	}

	// Call A's function holds other code: patches 2 and 4 are left alone.
	[[nodiscard]] PeOptions moved_call_a()
	{
		return game_exe([](PeOptions& o) { put_bytes(o, call_a_site, {0x48, 0x8B, 0x05, 0x11, 0x22}); });
	}

	[[nodiscard]] std::string plugin_file()
	{
		return std::string{"Data/SKSE/Plugins/"} + TCMWD_PLUGIN_NAME + ".dll";
	}
} // namespace

TEST(CodeCheck, AllFivePatchesWouldBeWritten)
{
	GameFolder game;
	write_game(game, game_exe());
	const auto report = run_check({game.path(), std::nullopt});
	EXPECT_EQ(code_lines(report), (std::vector<std::string>{"[ok] game code: all five patches would be written",
	                                                        "[ok] plugin: would start"}));
	EXPECT_TRUE(report.would_start());
	EXPECT_TRUE(report.all_clear());
	const auto json = format_json(report);
	// The two keys are looked for together with the line break and indentation between them, so
	// the layout of the JSON text counts here too.
	EXPECT_NE(json.find("\"would_start\": true,\n  \"code_fits\": true,"), std::string::npos) << json;
}

// A download broken off inside the code: what would lie there is not in the file, and the zeros
// read past its end are not another game version's code.
TEST(CodeCheck, AnExecutableCutShortIsSaidSoAndItsCodeIsNotJudged)
{
	GameFolder game;
	write_game(game, game_exe());
	const auto exe = game.path() / "SkyrimSE.exe";
	const auto whole = std::filesystem::file_size(exe);
	// Builds the same executable again in memory to learn where .text lies in the file. The check
	// after next ties it to the one on disk: if the last section did not end at the file's end,
	// the size the message asks for would not be whole.
	const auto image = PeImage::parse(tcmwd::check::test::write_pe(game_exe()));
	ASSERT_TRUE(image);
	ASSERT_EQ(image->sections_end(), whole) << "the writer puts the last section's data at the file's end";
	const auto* code = image->section_at(call_a_site);
	ASSERT_TRUE(code);
	const auto cut = code->raw_pointer + 0x80; // ahead of every site, past the version resource
	std::filesystem::resize_file(exe, cut);

	const auto report = run_check({game.path(), std::nullopt});
	std::vector<std::string> lines;
	for (const auto& f : report.findings) {
		if (f.subject == "executable" || f.subject == "game code") {
			lines.push_back(fmt::format("[{}] {}: {}{}", severity_name(f.severity), f.subject, f.text,
			                            f.remedy.empty() ? "" : ". To fix: " + f.remedy));
		}
	}
	// The version is still read from the part that is left, so the first line says ok. The cut is
	// what stops the start; the code gets a note and no problem, as nothing is known against it.
	EXPECT_EQ(lines,
	          (std::vector<std::string>{
	              "[ok] executable: SkyrimSE.exe, ProductVersion 1.5.97.0 (read as 1.5.97.0)",
	              fmt::format("[problem] executable: SkyrimSE.exe is cut short ({} bytes, its sections need {}). To "
	                          "fix: verify the game's files (Steam: the game's Properties, Installed Files, Verify "
	                          "integrity) or reinstall the game",
	                          cut, whole),
	              "[note] game code: could not be checked: SkyrimSE.exe is cut short, so the code at the places of "
	              "the patches is not all in the file"}));
	EXPECT_FALSE(report.would_start());
	// The report still has its part on the code, but without a single patch in it: not judged must
	// not look like judged and found wrong.
	ASSERT_TRUE(report.code);
	EXPECT_TRUE(report.code->patches.empty());
}

TEST(CodeCheck, APatchLeftAloneIsAProblemThoughThePluginStarts)
{
	GameFolder game;
	write_game(game, game_exe([](PeOptions& o) { put_bytes(o, call_a_site, {0x48, 0x8B, 0x05, 0x11, 0x22}); }));
	const auto report = run_check({game.path(), std::nullopt});
	EXPECT_EQ(code_lines(report),
	          (std::vector<std::string>{
	              "[ok] game code: patches 1, 3 and 5 would be written",
	              "[problem] game code: patch 2 (call to HookedCallA) at SkyrimSE.exe+0x254C holds 48 8B 05 11 22, not "
	              "the expected call: this game version's code differs from what the plugin was made for; the plugin "
	              "will leave it alone and synchronized clips will not be repaired. To fix: look for a release of the "
	              "plugin for game version 1.5.97.0",
	              "[problem] game code: patch 4 (no-operations) at SkyrimSE.exe+0x244F lies in the function of patch "
	              "2, which the plugin leaves alone; it will leave this one alone too and synchronized clips will not "
	              "be repaired. To fix: look for a release of the plugin for game version 1.5.97.0",
	              "[problem] plugin: would start, but leave patches 2 and 4 alone: it would not repair synchronized "
	              "clips. To fix: mend the problems above (each says how), then run tcmwd-check again"}));
	// A patch left alone does not stop the start, so the two answers part here. all_clear is the
	// stricter one: it is false as soon as a problem remains.
	EXPECT_TRUE(report.would_start());
	EXPECT_FALSE(report.all_clear());
	const auto json = format_json(report);
	EXPECT_NE(json.find("\"would_start\": true,\n  \"code_fits\": false,"), std::string::npos) << json;
	// The array counts from 0, so index 1 is patch 2.
	const auto patch = nlohmann::ordered_json::parse(json)["game_code"]["patches"][1];
	// Finds the sentence of the text report so that it can be used in the object below: the JSON
	// has to carry the same words.
	const auto line = std::find_if(report.findings.begin(), report.findings.end(), [](const auto& f) {
		return f.subject == "game code" && f.text.starts_with("patch 2 ");
	});
	ASSERT_NE(line, report.findings.end());
	EXPECT_EQ(patch, (nlohmann::ordered_json{{"patch", 2},
	                                         {"what", "call to HookedCallA"},
	                                         {"verdict", "left alone"},
	                                         {"at", "SkyrimSE.exe+0x254C"},
	                                         {"finding", "not the expected call"},
	                                         {"bytes", "48 8B 05 11 22"},
	                                         {"holder", nullptr},
	                                         {"not_checked_because", nullptr},
	                                         {"text", line->text}}))
	    << json;
}

// The code's verdict beside the others: what stops the start is said first, then what the plugin
// would leave alone once it starts.
TEST(CodeCheck, CodeThatDoesNotFitIsSaidBesideWhatStopsTheStart)
{
	// code_fits, installed and script_extender say what game to build; verdict, would_start and
	// log_line say what the report must make of it. broken_file has a meaning only where installed
	// is false, and its default lets the other rows leave it out.
	struct Case
	{
		std::string name;
		bool code_fits;
		bool installed;
		bool script_extender;
		std::string verdict;
		bool would_start;
		bool log_line;
		// Where not installed: a file of the plugin's name that is not the plugin, or none.
		bool broken_file = false;
	};
	// The phrase in partial stands by itself when the plugin starts and follows words such as
	// "once installed it" when it does not, so it is kept in one place for the rows below.
	const std::string mend = ". To fix: mend the problems above (each says how), then run tcmwd-check again";
	const std::string partial = "would start, but leave patches 2 and 4 alone: it would not repair synchronized clips";
	// The number in a verdict counts what stops the start, the plugin's own absence included: 1
	// without the script extender, 2 when the plugin is missing too. Code that does not fit is not
	// counted, as it stops nothing. log_line is true exactly in the rows that have the script
	// extender.
	const std::vector<Case> cases{
	    {"code alone", false, true, true, "[problem] plugin: " + partial + mend, true, true},
	    {"not installed, the code fits", true, false, true,
	     "[problem] plugin: would not start: it is not installed; everything else is in place, so once installed it "
	     "would start. To fix: install the plugin (the line above says how), then run tcmwd-check again",
	     false, true},
	    {"not installed", false, false, true,
	     "[problem] plugin: would not start: it is not installed; once installed it " + partial + mend, false, true},
	    {"no script extender", false, true, false,
	     "[problem] plugin: would not start: 1 of the problems above stops it; once that is mended it " + partial +
	         mend,
	     false, false},
	    {"no script extender, not installed", false, false, false,
	     "[problem] plugin: would not start: 2 of the problems above stop it, its not being installed among them; "
	     "once they are mended it " +
	         partial + mend,
	     false, false},
	    {"an empty file under the plugin's name, the code fits", true, false, true,
	     "[problem] plugin: would not start: the file of its name is not the plugin; everything else is in place, so "
	     "once the plugin's file is in its place it would start. To fix: mend the plugin's file (the line above says "
	     "how), then run tcmwd-check again",
	     false, true, true},
	    {"an empty file under the plugin's name", false, false, true,
	     "[problem] plugin: would not start: the file of its name is not the plugin; once the plugin's file is in its "
	     "place it " +
	         partial + mend,
	     false, true, true},
	    {"no script extender, an empty file under the plugin's name", false, false, false,
	     "[problem] plugin: would not start: 2 of the problems above stop it, the file of its name not being the "
	     "plugin among them; once they are mended it " +
	         partial + mend,
	     false, false, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		GameFolder game;
		write_game(game, c.code_fits ? game_exe() : moved_call_a());
		if (!c.installed) {
			// write_game always installs the plugin, so it is taken out afterwards. The unnamed
			// stream then creates an empty file in its place and closes it at once: the name is
			// there, the plugin is not.
			std::filesystem::remove(game.path() / plugin_file());
			if (c.broken_file) {
				std::ofstream{game.path() / plugin_file()};
			}
		}
		if (!c.script_extender) {
			std::filesystem::remove(game.path() / "skse64_loader.exe");
		}
		const auto report = run_check({game.path(), std::nullopt});
		// The plugin's verdict comes after the lines on the code, so it is the last of these.
		EXPECT_EQ(code_lines(report).back(), c.verdict);
		EXPECT_EQ(report.would_start(), c.would_start);
		EXPECT_FALSE(report.all_clear());
		EXPECT_EQ(std::any_of(report.findings.begin(), report.findings.end(),
		                      [](const ReportLine& f) { return f.subject == "log file"; }),
		          c.log_line);
		const auto json = nlohmann::ordered_json::parse(format_json(report));
		EXPECT_EQ(json["installed"], c.installed);
		EXPECT_EQ(json["would_start"], c.would_start);
		EXPECT_EQ(json["code_fits"], c.code_fits);
	}
}

TEST(CodeCheck, SeveralGamesAreSummedUpWithThoseThatLeavePatchesAlone)
{
	GameFolder library;
	// One game for each ending: A is all clear, B starts but leaves patches 2 and 4 alone, and C
	// lacks the plugin. C has the moved code as well, yet it is counted once, among those that
	// would not start.
	write_game(library, game_exe(), {}, "steamapps/common/A");
	write_game(library, moved_call_a(), {}, "steamapps/common/B");
	write_game(library, moved_call_a(), {}, "steamapps/common/C");
	std::filesystem::remove(library.path() / "steamapps/common/C" / plugin_file());
	const auto folder = library.path() / "steamapps" / "common";
	const auto text = folder.u8string();
	const std::vector<std::string> args{{text.begin(), text.end()}};
	std::ostringstream out;
	std::ostringstream err;
	EXPECT_EQ(run_cli(args, out, err), exit_would_not_start);
	EXPECT_TRUE(out.str().ends_with("\n3 games: 1 would start, 1 would start but leave patches alone, 1 would not\n"))
	    << out.str();

	// All clear in every game is the only success.
	std::filesystem::remove_all(folder / "B");
	std::filesystem::remove_all(folder / "C");
	// B comes back with code that fits. Now that no game leaves patches alone, that part of the
	// sum disappears instead of reading 0, while "0 would not" stays.
	write_game(library, game_exe(), {}, "steamapps/common/B");
	std::ostringstream again;
	EXPECT_EQ(run_cli(args, again, err), exit_would_start) << again.str();
	EXPECT_TRUE(again.str().ends_with("\n2 games: 2 would start, 0 would not\n")) << again.str();
}

TEST(CodeCheck, AWrappedCodeSectionLeavesTheCodeToTheGameButNotTheClassTable)
{
	GameFolder game;
	// Sets a wrapper and an empty class table entry together: the wrapper hides the code, but must
	// not hide what is wrong in plain data. Patch 5 is judged and comes first, and patches 1 to 4
	// share one note. The verdict speaks only of patch 5, as the unchecked ones are no known
	// problem.
	write_game(game, game_exe([](PeOptions& o) {
		           o.sections.push_back({".bind", 0x6000, std::vector<std::byte>(0x200, std::byte{0xCC})});
		           o.entry_point = 0x6000;
		           put_bytes(o, activate_entry, {0, 0, 0, 0, 0, 0, 0, 0});
	           }));
	const auto report = run_check({game.path(), std::nullopt});
	EXPECT_EQ(
	    code_lines(report),
	    (std::vector<std::string>{
	        "[problem] game code: patch 5 (Activate entry) at SkyrimSE.exe+0x4020 holds 0: this game version's "
	        "class table differs from what the plugin was made for; the plugin will leave it alone and its log "
	        "will not report the activation of synchronized clips. To fix: look for a release of the plugin for "
	        "game version 1.5.97.0",
	        "[note] game code: patches 1 to 4 can only be checked in the game: the code section .text of "
	        "SkyrimSE.exe is wrapped by a store's copy protection (the file has a .bind section): the code in the "
	        "file is not the code that runs; the plugin's log says whether they went in (\"...success\" when all "
	        "five did, a line \"patch N ... was not written: ...\" for each one left alone)",
	        "[problem] plugin: would start, but leave patch 5 alone: it would not report the activation of "
	        "synchronized clips in its log. To fix: mend the problems above (each says how), then run tcmwd-check "
	        "again"}));
}

// A linker may split the code: the engine's functions in a second .text section while the program
// starts in the first is no wrapper, and its code is checked; a start in a section of another name is.
TEST(CodeCheck, TheEnginesCodeInASecondTextSectionIsChecked)
{
	// Moves each place up by 0x10000: the functions start at 0x12000 and the class table lies at
	// 0x14000. That leaves 0x2000 to 0x3000 free for the section the program starts in.
	constexpr GamePlaces later =
	    Hooks::PlacesOf([](const Hooks::PluginId& a_location) { return test_location(a_location) + 0x10000; });
	const auto exe = [&](std::string_view a_first) {
		PeOptions options;
		tcmwd::check::test::add_game_code(options, later);
		// Goes to the front to keep the sections in order of address. It holds nothing but C3, a
		// plain return, so no place in it could pass for a patch site.
		options.sections.insert(options.sections.begin(),
		                        {std::string{a_first}, 0x2000, std::vector<std::byte>(0x1000, std::byte{0xC3})});
		options.entry_point = 0x2000;
		return tcmwd::check::test::write_pe(options);
	};
	// The library has to hold the moved places as well. With the default ones call A would be
	// looked for at 0x254C, which is in the first section among the returns.
	const auto library = library_of_places(later);
	{
		const auto bytes = exe(".text");
		const auto image = PeImage::parse(bytes);
		ASSERT_TRUE(image);
		const auto code = check_code(*image, "SkyrimSE.exe", REL::Runtime::SE, &library);
		ASSERT_EQ(code.patches.size(), 5u);
		for (const auto& patch : code.patches) {
			EXPECT_EQ(outcome(patch), written) << patch.number();
		}
		EXPECT_EQ(code.fits(), std::optional{true});
		EXPECT_EQ(code_findings(code, "SkyrimSE.exe", se_version).front().text, "all five patches would be written");
	}
	{
		// Only the name of the first section differs from the block above, and that alone turns
		// the start into the sign of a wrapper.
		const auto bytes = exe(".stub");
		const auto image = PeImage::parse(bytes);
		ASSERT_TRUE(image);
		const auto code = check_code(*image, "SkyrimSE.exe", REL::Runtime::SE, &library);
		const auto lines = code_findings(code, "SkyrimSE.exe", se_version);
		// Patch 5 has a line of its own, since the class table can be judged; the second line
		// covers patches 1 to 4.
		ASSERT_EQ(lines.size(), 2u);
		EXPECT_EQ(lines[1].text,
		          "patches 1 to 4 can only be checked in the game: the code section .text of SkyrimSE.exe is wrapped "
		          "by a store's copy protection (the program starts in .stub, which is no .text code section): the "
		          "code in the file is not the code that runs; the plugin's log says whether they went in "
		          "(\"...success\" when all five did, a line \"patch N ... was not written: ...\" for each one left "
		          "alone)");
	}
}

TEST(CodeCheck, WithoutTheLibraryThePlacesAreNotKnown)
{
	{
		GameFolder game;
		game.install_plugin();
		game.write_exe("SkyrimSE.exe", game_exe());
		const auto report = run_check({game.path(), std::nullopt});
		// The executable is whole and its code would fit, but for this runtime the places are
		// known only through the library, so there is nowhere to look.
		EXPECT_EQ(code_lines(report).front(),
		          "[note] game code: could not be checked: the address library Data/SKSE/Plugins/version-1-5-97-0.bin "
		          "is missing, and the places of the patches come from it");
		ASSERT_TRUE(report.code);
		// No answer has to stay apart from false: the JSON gives null, so a tool does not take a
		// missing library for code that differs.
		EXPECT_EQ(report.code->fits(), std::nullopt);
		EXPECT_NE(format_json(report).find("\"code_fits\": null,"), std::string::npos);
	}
	{
		GameFolder game;
		// Leaves out the one id of call B's function. A single missing place is enough to drop the
		// whole check, and the reason names the id and what needs it.
		write_game(game, game_exe(), {Hooks::kCallBPatch.location.se});
		const auto report = run_check({game.path(), std::nullopt});
		EXPECT_EQ(code_lines(report).front(),
		          "[note] game code: could not be checked: the address library lacks id 62114 (function patched for "
		          "HookedCallB), the place of a patch");
	}
}

TEST(CodeCheck, UnderVRThePlacesAreFixedOffsets)
{
	// The VR places lie far apart: only the class table's is given code here, the rest lie outside.
	PeOptions options;
	options.product_version = "1.4.15.0";
	const auto table = static_cast<std::uint32_t>(Hooks::kActivatePatch.location.vrOffset);
	// Rounds down to a multiple of 0x1000 so that the section starts on a page boundary. The entry
	// at 0x17C4FA8 then lies 0xFA8 into a section that begins at 0x17C4000, and its zero bytes
	// make the entry empty.
	options.sections.push_back({".rdata", table & ~0xFFFu, std::vector<std::byte>(0x1000)});
	options.sections.back().characteristics = PeOptions::read_only_data;
	const auto bytes = tcmwd::check::test::write_pe(options);
	const auto image = PeImage::parse(bytes);
	ASSERT_TRUE(image);
	// No library is passed: for VR the places are offsets known to the plugin itself, so a null
	// pointer does not keep the code from being checked.
	const auto code = check_code(*image, "SkyrimVR.exe", REL::Runtime::VR, nullptr);
	ASSERT_FALSE(code.not_checked);
	// A place in no section of the file is a gap in what can be known, not a finding against the
	// code. The class table's entry is in the file and reads 0, so patch 5 does get a verdict.
	EXPECT_EQ(outcome(code.patches[0]), "not checked: outside the sections");
	EXPECT_EQ(outcome(code.patches[4]), "left alone: empty entry");
	EXPECT_EQ(code.patches[4].place, "SkyrimVR.exe+0x17C4FA8");
}
