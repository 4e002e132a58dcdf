/*
 * Tests the address library loader by writing library files into a game folder, starting a
 * simulated game there and reading back what it reports. Each scene runs inside the game process,
 * where it loads the library and says values under keys such as "count" or "offset.10"; each test
 * checks those values, the exit code and the critical log lines. The shared section, named after
 * the game's version, is the state that matters between loads: a scene can plant one beforehand or
 * hold one open across a reset, and the order of those steps decides whether the file or the
 * section supplies the entries.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <variant>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "GameFolderTest.h"
#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "Scene.h"
#include "TestData.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::SceneResult;
using tcmwd::test::entry_t;

// Most of these tests play variants whose versions (2.0.0.0, 1.6.4464.0) no other variant has:
// scenes run one at a time per variant, and a version's shared section is one for the whole wine
// session, so two variants of one version could meet in it.

namespace
{
	// The version appears in three spellings that must change together: dots in the variant's
	// name, dashes in the file's name and dashes again in the section's name.
	constexpr auto se_variant = "se-2.0.0.0";
	constexpr REL::Version se_version{2, 0, 0, 0};
	constexpr auto se_file = "Data/SKSE/Plugins/version-2-0-0-0.bin";
	constexpr auto ae_variant = "ae-wide-patch";
	constexpr REL::Version ae_version{1, 6, 4464, 0};
	constexpr auto ae_file = "Data/SKSE/Plugins/versionlib-1-6-4464-0.bin";
	constexpr auto ae_section = L"TandemCueMenderWrightlyDovenOffsets-v2-1-6-4464-0";
	constexpr auto vr_variant = "vr-1.4.15.0";
	constexpr auto vr_file = "Data/SKSE/Plugins/version-1-4-15-0.csv";
	constexpr auto vr_section = L"TandemCueMenderWrightlyDovenOffsets-v2-1-4-15-0";

	// The ids are out of order on purpose, so a sorted table shows that the loader did the
	// sorting. The failure tests also count on id 10 being here and id 11 being absent.
	const std::vector<entry_t> unsorted{{5000, 0x5000}, {10, 0x100}, {300, 0x3008}, {20, 0x200}};

	std::uint64_t number(std::wstring_view a_text)
	{
		// Base 0 lets the prefix choose the base: "30" is thirty and "0x300" is hexadecimal. A
		// leading zero alone would mean octal, and text without a number throws.
		return std::stoull(std::wstring{a_text}, nullptr, 0);
	}

	// Reads the version of the running game, so it belongs in scenes, not in the tests' own
	// process. The result has to match the name the library gives its section, or a planted
	// section would simply go unnoticed.
	std::wstring section_name()
	{
		return L"TandemCueMenderWrightlyDovenOffsets-v2-" + REL::Module::instance().version().to_wstring(L"-");
	}

	void say_offsets(const std::vector<std::wstring>& a_ids)
	{
		// The ids are looked up in the order given. One that is missing ends the game at its
		// lookup, so the offsets said before it remain in the output and none follow.
		for (const auto& id : a_ids) {
			say(fmt::format("offset.{}", tcmwd::game::narrow(id)), REL::IDDatabase::instance().id2offset(number(id)));
		}
	}

	class GameAddressLibrary : public tcmwd::game::GameFolderTest
	{
	protected:
		GameAddressLibrary() : GameFolderTest("address-library") {}
	};
} // namespace

// Loads the library of the running game and looks the ids of the arguments up.
TCMWD_SCENE(addrlib_lookup)
{
	// The first use of the instance loads the library, so a faulty file ends the game here, before
	// "count" is said.
	const auto table = REL::IDDatabase::instance().table();
	say("count", table.size());
	say("sorted",
	    std::is_sorted(table.begin(), table.end(), [](auto& a, auto& b) { return a.id < b.id; }) ? "yes" : "no");
	say_offsets(args);
	return 0;
}

// Loads the library, then reads the section of the name given from a handle of its own.
TCMWD_SCENE(addrlib_section)
{
	// The table has to be loaded before the section is opened: opening by name creates nothing and
	// succeeds only while the section exists.
	const auto table = REL::IDDatabase::instance().table();
	const HANDLE section = ::OpenFileMappingW(FILE_MAP_READ, FALSE, args.at(0).c_str());
	say("found", section ? "yes" : "no");
	// Leaves with success, so the test fails on its "found" value rather than on an exit code that
	// explains nothing.
	if (!section) {
		return 0;
	}
	// Only the table's own bytes are compared, 4 entries * 16 = 64 for the test's library; the
	// remainder of the page is not part of the table.
	const auto bytes = table.size_bytes();
	const void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, bytes);
	say("same", view && std::memcmp(view, table.data(), bytes) == 0 ? "yes" : "no");
	// The region's size is counted in whole pages, so a view of 64 bytes is reported as 0x1000.
	MEMORY_BASIC_INFORMATION region{};
	::VirtualQuery(view, &region, sizeof(region));
	say("view_bytes", region.RegionSize);
	return 0;
}

// Makes the section of the running version itself, with the entries of the arguments (id offset
// ...), before the library is loaded.
TCMWD_SCENE(addrlib_existing)
{
	std::vector<entry_t> entries;
	// Takes the arguments in pairs; a last one without a partner is ignored. At least one pair is
	// needed, because Windows makes no section of zero bytes without a file behind it.
	for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
		entries.push_back({number(args[i]), number(args[i + 1])});
	}
	const auto size = static_cast<DWORD>(entries.size() * sizeof(entry_t));
	// The section is backed by the paging file, not by a file of its own. Its handle and view stay
	// open until the process ends, which keeps the name alive while the library loads below.
	const HANDLE section =
	    ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, section_name().c_str());
	void* view = ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, size);
	std::memcpy(view, entries.data(), size);
	// Said before the library is touched, so a test can tell a load that failed on this section
	// from a scene that never got as far as making it.
	say("made", "yes");

	const auto table = REL::IDDatabase::instance().table();
	say("count", table.size());
	// Each entry is said under its id, so the test can check the contents whatever order the table
	// is in.
	for (const auto& entry : table) {
		say(fmt::format("entry.{}", entry.id), entry.offset);
	}
	return 0;
}

// Loads, resets, puts the file "Data/SKSE/Plugins/next" in the place of the library (arguments:
// keep or drop, the id, the library's path) and loads again. With "keep" a handle of the scene's
// own keeps the section alive across the reset.
TCMWD_SCENE(addrlib_reset)
{
	const auto id = number(args.at(1));
	auto& database = REL::IDDatabase::instance();
	say("first", database.id2offset(id));
	// The handle must be taken before the reset, while the database still keeps the section alive.
	// With "drop" nothing else in the scene holds it, so the section goes away with the reset.
	const HANDLE holder =
	    args.at(0) == L"keep" ? ::OpenFileMappingW(FILE_MAP_READ, FALSE, section_name().c_str()) : nullptr;
	REL::Module::reset();
	// Asks through the reference taken earlier, because going through the instance again would
	// start the next load and hide the empty state that is checked here.
	say("after_reset.count", database.table().size());
	say("after_reset.loaded", REL::detail::database_init().done.load() ? "yes" : "no");
	::MoveFileExW(L"Data/SKSE/Plugins/next", args.at(2).c_str(), MOVEFILE_REPLACE_EXISTING);
	// Fetching the instance again is what loads the library a second time, from the replaced file
	// or from the section that is still held.
	say("second", REL::IDDatabase::instance().id2offset(id));
	if (holder) {
		::CloseHandle(holder);
	}
	return 0;
}

// Loads the library, then the file of the arguments (name, format) without failing on it.
TCMWD_SCENE(addrlib_soft_failure)
{
	auto& database = REL::IDDatabase::instance();
	say("count", database.table().size());
	// The last argument asks the loader to return instead of ending the game. The version passed
	// is the running game's, so a file made for another version is refused.
	const bool loaded = database.load_file(args.at(0), REL::Module::instance().version(),
	                                       static_cast<std::uint8_t>(number(args.at(1))), false);
	say("loaded", loaded ? "yes" : "no");
	// Said under the same key as the count before, so the test reads both as a list: the table
	// before the load and the table after it.
	say("count", database.table().size());
	return 0;
}

TEST_F(GameAddressLibrary, LoadsTheLibraryOfEachRuntimeSortedById)
{
	// All three libraries lie in the folder at once, so each variant also has to pick the file of
	// its own version and format.
	put(se_file, tcmwd::test::write_binary_library(tcmwd::test::se_format, se_version, unsorted));
	put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, unsorted));
	put(vr_file, tcmwd::test::write_csv_library("1.1.5", unsorted));
	for (const auto* variant : {se_variant, ae_variant, vr_variant}) {
		SCOPED_TRACE(variant);
		const auto result = play("addrlib_lookup", variant, {L"10", L"20", L"300", L"5000"});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		// Scenes say numbers in hexadecimal, hence "0x4" for four entries, while the ids within
		// the keys stay as they were passed, in decimal.
		EXPECT_EQ(result.said_once("count"), "0x4");
		EXPECT_EQ(result.said_once("sorted"), "yes");
		EXPECT_EQ(result.said_once("offset.10"), "0x100");
		EXPECT_EQ(result.said_once("offset.20"), "0x200");
		EXPECT_EQ(result.said_once("offset.300"), "0x3008");
		EXPECT_EQ(result.said_once("offset.5000"), "0x5000");
		EXPECT_EQ(result.logged("critical"), std::vector<std::string>{});
	}
}

TEST_F(GameAddressLibrary, SectionIsNamedAfterTheVersionAndHoldsTheTable)
{
	put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, unsorted));
	put(vr_file, tcmwd::test::write_csv_library("1.1.5", unsorted));
	for (const auto& [variant, name] : {std::pair{ae_variant, ae_section}, std::pair{vr_variant, vr_section}}) {
		SCOPED_TRACE(variant);
		// The name is passed in spelled out, not built by the scene, so a change in how the
		// library names its section fails here.
		const auto result = play("addrlib_section", variant, {name});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("found"), "yes");
		EXPECT_EQ(result.said_once("same"), "yes");
		EXPECT_EQ(result.said_once("view_bytes"), "0x1000") << "four entries of 16 bytes, one page";
	}
}

TEST_F(GameAddressLibrary, ExistingSectionIsUsedAsItIsWithoutReadingTheStream)
{
	// The header is sound; the stream would fail at once.
	tcmwd::test::BinaryLibraryOptions options;
	// The count matches the two entries the scene plants. The single byte of stream cannot supply
	// them, so a correct table can only have come from the section.
	options.address_count = 2;
	options.stream = std::vector<std::byte>{std::byte{0xFF}};
	put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, {}, options));
	const auto result = play("addrlib_existing", ae_variant, {L"30", L"0x300", L"7", L"0x70"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("count"), "0x2");
	EXPECT_EQ(result.said_once("entry.30"), "0x300") << "not sorted either";
	EXPECT_EQ(result.said_once("entry.7"), "0x70");
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{});
}

TEST_F(GameAddressLibrary, VRTableFillsAnExistingSectionAgain)
{
	// Two rows against two planted entries: the count is the same either way, so only the ids 3
	// and 9 with their offsets show that the file's rows replaced the planted 1 and 2.
	put(vr_file, tcmwd::test::write_csv_library("1.1.5", std::vector<entry_t>{{9, 0x90}, {3, 0x30}}));
	const auto result = play("addrlib_existing", vr_variant, {L"1", L"0x11", L"2", L"0x22"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("count"), "0x2");
	EXPECT_EQ(result.said_once("entry.3"), "0x30");
	EXPECT_EQ(result.said_once("entry.9"), "0x90");
}

TEST_F(GameAddressLibrary, ResetClosesTheSectionSoTheNextLoadReadsTheFileAgain)
{
	const std::vector<entry_t> before{{42, 0x4200}};
	const std::vector<entry_t> after{{42, 0x9900}};
	for (const auto* holder : {L"drop", L"keep"}) {
		SCOPED_TRACE(tcmwd::game::narrow(holder));
		// Both files are written anew on each turn, because the scene moves "next" over the
		// library and so uses both up.
		put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, before));
		put("Data/SKSE/Plugins/next", tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, after));
		const auto result = play("addrlib_reset", ae_variant, {holder, L"42", tcmwd::game::widen(ae_file)});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("first"), "0x4200");
		EXPECT_EQ(result.said_once("after_reset.count"), "0x0");
		EXPECT_EQ(result.said_once("after_reset.loaded"), "no");
		// A section still held elsewhere is mapped again as it is; otherwise the new file is decoded.
		EXPECT_EQ(result.said_once("second"), std::wstring_view{holder} == L"keep" ? "0x4200" : "0x9900");
	}
}

TEST_F(GameAddressLibrary, SoftFailureLeavesNoHalfTable)
{
	// The sound library comes first, so there is a table of four entries that the failing load has
	// to take away.
	put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, unsorted));
	auto cut = tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, unsorted);
	// Losing the last byte leaves the header and its count intact, so the fault shows only once
	// the entries are being read.
	cut.resize(cut.size() - 1);
	put("Data/SKSE/Plugins/cut.bin", cut);
	put("Data/SKSE/Plugins/other.bin",
	    tcmwd::test::write_binary_library(tcmwd::test::ae_format, {1, 6, 640, 0}, unsorted));
	struct Case
	{
		const wchar_t* file;
		std::string report;
	};
	// A fault in the entries and one found before any table is made: either load fails, says so,
	// and leaves no table, neither the one it began nor the one before it.
	const Case cases[] = {
	    {L"Data/SKSE/Plugins/cut.bin",
	     "Failed to locate an appropriate address library with the path: Data/SKSE/Plugins/cut.bin"},
	    {L"Data/SKSE/Plugins/other.bin", "version mismatch"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.report);
		// The 2 is the format number of the AE library, so neither case fails on the format.
		const auto result = play("addrlib_soft_failure", ae_variant, {c.file, L"2"});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said("count"), (std::vector<std::string>{"0x4", "0x0"}));
		EXPECT_EQ(result.said_once("loaded"), "no") << "a failed load is no success, whatever its fail flag";
		EXPECT_EQ(result.logged("critical"), std::vector<std::string>{c.report});
	}
}

namespace
{
	// These endings start with a line break, since the critical log line shows only the first line
	// of a message. The tests look for the rest in the whole output.
	const std::string locate_rest =
	    "\nThis means you are missing the address library for this specific version of the game. Please continue to "
	    "the mod page for address library to download an appropriate version. If one is not available, then it is "
	    "likely that address library has not yet added support for this version of the game.";
	const std::string format_rest = "\nThis means this script extender plugin is incompatible with the address library "
	                                "available for this version of the game, and thus does not support it.";
	const std::string id_rest = "\nThis means this script extender plugin is incompatible with the address library for "
	                            "this version of the game, and thus does not support it.";
	const std::string again = "\nPlease download the address library for this version of the game again.";

	std::vector<std::byte> ae_library(std::vector<entry_t> a_entries, tcmwd::test::BinaryLibraryOptions a_options = {})
	{
		return tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, a_entries, a_options);
	}

	// Keeps the first a_length bytes. The length must not exceed the file's, as growing it would
	// append zeros instead of cutting.
	std::vector<std::byte> cut(std::vector<std::byte> a_file, std::size_t a_length)
	{
		a_file.resize(a_length);
		return a_file;
	}
} // namespace

TEST_F(GameAddressLibrary, EveryFailureEndsTheGameWithItsMessage)
{
	// Each of these options spoils one thing in an otherwise regular file, so that the message can
	// be traced to a single cause.
	tcmwd::test::BinaryLibraryOptions negative_name;
	negative_name.name_length = -5;
	tcmwd::test::BinaryLibraryOptions negative_count;
	negative_count.address_count = -2;
	tcmwd::test::BinaryLibraryOptions no_pointer_size;
	no_pointer_size.pointer_size = 0;
	no_pointer_size.address_count = 2;
	// The first entry is plain, id 1 at offset 0x10, and the second is the one scaled by the
	// pointer size; that is why the message names entry 2.
	no_pointer_size.stream = tcmwd::test::ByteWriter{}.u8(0x00).u64(1).u64(0x10).u8(0xA1).u8(0x01).take();
	tcmwd::test::BinaryLibraryOptions bad_type;
	bad_type.address_count = 2;
	bad_type.stream = tcmwd::test::ByteWriter{}.u8(0x11).u8(0x19).u64(0).take();
	tcmwd::test::BinaryLibraryOptions older;
	// Only the third part differs, 4463 against the game's 4464, so a near match must be refused
	// as well.
	older.version_parts = std::array<std::int32_t, 4>{1, 6, 4463, 0};
	tcmwd::test::BinaryLibraryOptions too_many;
	// The header promises 1000 entries while the stream holds four, which ends in the same message
	// as a file cut short.
	too_many.address_count = 1000;

	const auto whole = ae_library(unsorted);
	const std::string ae_name = ae_file;
	struct Case
	{
		const char* why;
		const char* variant;
		std::string file; // empty: none is written
		// Binary libraries are bytes and VR tables are text; the visit below passes either one to
		// put.
		std::variant<std::vector<std::byte>, std::string> content;
		std::string message; // the whole text; the critical line shows its first line
	};
	// In the VR tables the row under the headings gives the entry count and the library's version.
	// With "3,1.1.5" and two rows after it, the loader reports 2 entries where it expected 3. Rows
	// are numbered from the headings, so "11,zz" is row 4.
	const Case cases[] = {
	    {"no file", ae_variant, "", {}, "failed to open address library file"},
	    {"an SE file for AE", ae_variant, ae_file,
	     tcmwd::test::write_binary_library(tcmwd::test::se_format, ae_version, unsorted),
	     "Unsupported address library format: 1" + format_rest},
	    {"an AE file for SE", se_variant, se_file,
	     tcmwd::test::write_binary_library(tcmwd::test::ae_format, se_version, unsorted),
	     "Unsupported address library format: 2" + format_rest},
	    {"another version", ae_variant, ae_file, ae_library(unsorted, older), "version mismatch"},
	    {"cut in the header", ae_variant, ae_file, cut(whole, 30),
	     "Failed to locate an appropriate address library with the path: " + ae_name + locate_rest},
	    {"cut in the stream", ae_variant, ae_file, cut(whole, whole.size() - 2),
	     "Failed to locate an appropriate address library with the path: " + ae_name + locate_rest},
	    {"more entries than bytes", ae_variant, ae_file, ae_library(unsorted, too_many),
	     "Failed to locate an appropriate address library with the path: " + ae_name + locate_rest},
	    {"a bad type byte", ae_variant, ae_file, ae_library({}, bad_type), "unhandled type"},
	    {"a negative name length", ae_variant, ae_file, ae_library({}, negative_name),
	     "Address library " + ae_name + " is damaged: its header gives a negative name length (-5)." + again},
	    {"a negative entry count", ae_variant, ae_file, ae_library({}, negative_count),
	     "Address library " + ae_name + " is damaged: its header gives a negative entry count (-2)." + again},
	    {"scaling by zero", ae_variant, ae_file, ae_library({}, no_pointer_size),
	     "Address library " + ae_name + " is damaged: entry 2 is scaled by the pointer size, which is 0." + again},
	    {"an id the AE library lacks", ae_variant, ae_file, whole,
	     "Failed to find the id within the address library: 11" + id_rest},
	    {"an id the SE library lacks", se_variant, se_file,
	     tcmwd::test::write_binary_library(tcmwd::test::se_format, se_version, unsorted),
	     "Failed to find the id within the address library: 11" + id_rest},
	    {"an id the VR table lacks", vr_variant, vr_file, tcmwd::test::write_csv_library("1.1.5", unsorted),
	     "Failed to find the id within the address library: 11" + id_rest},
	    {"an empty library", ae_variant, ae_file, ae_library({}),
	     "Failed to find the id within the address library: 10" + id_rest},
	    {"no VR table",
	     vr_variant,
	     "",
	     {},
	     "Required VR Address Library file " + std::string{vr_file} + " does not exist"},
	    {"a VR table with a row too many", vr_variant, vr_file, std::string{"id,offset\n1,1.1.5\n10,100\n11,110\n"},
	     "VR Address Library 1.1.5 tried to exceed 1 allocated entries."},
	    {"a VR table with a row too few", vr_variant, vr_file, std::string{"id,offset\n3,1.1.5\n10,100\n11,110\n"},
	     "VR Address Library 1.1.5 loaded only 2 entries but expected 3. Please redownload."},
	    {"a VR table with a bad offset", vr_variant, vr_file, std::string{"id,offset\n2,1.1.5\n10,100\n11,zz\n"},
	     "VR Address Library file " + std::string{vr_file} +
	         " is damaged: the offset \"zz\" in row 4 is not a hexadecimal number of up to 32 bits. Please "
	         "redownload."},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.why);
		// Removes the previous case's library, which would otherwise still be found by the cases
		// that write no file.
		std::filesystem::remove_all(dir / "Data");
		if (!c.file.empty()) {
			std::visit([&](const auto& a_content) { put(c.file, a_content); }, c.content);
		}
		// Id 10 is in the filled libraries and 11 is not, so a missing id is reported for 11
		// there, but already for 10 with the empty library.
		const auto result = play("addrlib_lookup", c.variant, {L"10", L"11"});
		EXPECT_EQ(result.exit_code, 1u) << result.output;
		// A message without a line break is compared whole, because find then returns npos and
		// substr keeps everything.
		EXPECT_EQ(result.logged("critical"), std::vector<std::string>{c.message.substr(0, c.message.find('\n'))})
		    << result.output;
		EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
		EXPECT_TRUE(result.said("offset.11").empty()) << "nothing runs after the report";
	}
}

TEST_F(GameAddressLibrary, SectionTooSmallForTheLibraryCannotBeMapped)
{
	// Sections come in whole pages, so the library needs more pages than the one made beforehand.
	std::vector<entry_t> many;
	// 1000 entries of 16 bytes make 16000 bytes, which takes four pages of 4096. The scene's
	// single planted entry gets a section of one page.
	for (std::uint64_t id = 1; id <= 1000; ++id) {
		many.push_back({id, id * 0x10});
	}
	put(ae_file, ae_library(many));
	const auto result = play("addrlib_existing", ae_variant, {L"1", L"0x10"});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	// Shows that the scene's own section was made, so the failure below belongs to the library's
	// attempt to map it.
	EXPECT_EQ(result.said_once("made"), "yes");
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"failed to create shared mapping"}) << result.output;
}

TEST_F(GameAddressLibrary, RealLibrariesLoadForTheirVersions)
{
	// The real files are read for the engine variants' versions, the same as other tests use, but
	// their content is the same whoever loads it first.
	struct Case
	{
		const char* variant;
		const char* real;
		const char* file;
		// Wide because it is passed on as a scene argument; the offset is narrow text in the
		// hexadecimal form that scenes say.
		const wchar_t* id;
		const char* offset;
	};
	const Case cases[] = {
	    {"se-1.5.97.0", "version-1-5-97-0.bin", "Data/SKSE/Plugins/version-1-5-97-0.bin", L"11483", "0x10f5c0"},
	    {"ae-1.6.1170.0", "versionlib-1-6-1170-0.bin", "Data/SKSE/Plugins/versionlib-1-6-1170-0.bin", L"205236",
	     "0x1872b48"},
	    {"vr-1.4.15.0", "version-1-4-15-0.csv", "Data/SKSE/Plugins/version-1-4-15-0.csv", L"510713", "0x1eb59c8"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.variant);
		std::string why;
		const auto real = tcmwd::test::addrlib_file(c.real, why);
		if (!real) {
			// Skipping leaves the whole test, so one absent real file also passes over the cases
			// after it.
			GTEST_SKIP() << why;
		}
		put(c.file, tcmwd::test::read_file(*real));
		const auto result = play("addrlib_lookup", c.variant, {c.id});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once(fmt::format("offset.{}", tcmwd::game::narrow(c.id))), c.offset);
	}
}
