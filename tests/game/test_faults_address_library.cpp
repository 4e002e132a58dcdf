// Damaged address library files and shared sections in the way, in the game process: every cut of
// a small file, every bad type byte, wrong format numbers, and sections of the library's name that
// another holder made with another size or without write access. Each ends in its report or is
// survived; none crashes or hangs the game.

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <climits>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "GameFolderTest.h"
#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "Scene.h"
#include "TestData.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::SceneResult;
using tcmwd::test::entry_t;

namespace
{
	// Variants whose versions the other address library scenes leave alone.
	constexpr auto se_variant = "se-1.5.97.0";
	constexpr REL::Version se_version{1, 5, 97, 0};
	constexpr auto se_file = "Data/SKSE/Plugins/version-1-5-97-0.bin";
	constexpr auto ae_variant = "ae-1.6.1170.0";
	constexpr REL::Version ae_version{1, 6, 1170, 0};
	constexpr auto ae_file = "Data/SKSE/Plugins/versionlib-1-6-1170-0.bin";
	constexpr auto vr_variant = "vr-1.4.15.0";
	constexpr auto vr_file = "Data/SKSE/Plugins/version-1-4-15-0.csv";

	// Entries that take several codings: a full entry, a step of one, a scaled step, a wide one.
	const std::vector<entry_t> small{{10, 0x100}, {11, 0x108}, {20, 0x200}, {70000, 0x123456}};

	std::uint64_t number(std::wstring_view a_text)
	{
		return std::stoull(std::wstring{a_text}, nullptr, 0);
	}

	class AddressLibraryFaults : public tcmwd::game::GameFolderTest
	{
	protected:
		AddressLibraryFaults() : GameFolderTest("faults-address-library") {}
	};
} // namespace

// Loads the running game's library, then each file of the arguments in turn with the loader of
// the running runtime, without failing on it, and says how many entries the last one left.
TCMWD_SCENE(faults_reload)
{
	auto& database = REL::IDDatabase::instance();
	const auto& module = REL::Module::instance();
	for (const auto& file : args) {
		if (module.runtime() == REL::Runtime::VR) {
			static_cast<void>(database.load_csv(file, module.version(), false));
		} else {
			static_cast<void>(
			    database.load_file(file, module.version(), REL::address_library_format(module.runtime()), false));
		}
	}
	say("count", database.table().size());
	return 0;
}

// Holds a section of the running version's name (arguments: its size in bytes, "read-only" or
// "writable", then id offset ... to put into a writable one) and then looks the ids up. A
// read-only section grants every user reading alone, so no other module may open it for writing.
TCMWD_SCENE(faults_held_section)
{
	const auto size = static_cast<DWORD>(number(args.at(0)));
	const bool writable = args.at(1) == L"writable";
	const auto name = L"TandemCueMenderWrightlyDovenOffsets-v2-" + REL::Module::instance().version().to_wstring(L"-");
	PSECURITY_DESCRIPTOR read_only = nullptr;
	if (!writable && !::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GR;;;WD)", SDDL_REVISION_1,
	                                                                         &read_only, nullptr)) {
		say("error", "no security descriptor");
		return 3;
	}
	SECURITY_ATTRIBUTES attributes{sizeof(attributes), read_only, FALSE};
	const HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, writable ? nullptr : &attributes, PAGE_READWRITE,
	                                            0, size, name.c_str());
	::LocalFree(read_only);
	say("made", section ? "yes" : "no");
	std::vector<entry_t> entries;
	for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
		entries.push_back({number(args[i]), number(args[i + 1])});
	}
	if (writable && section) {
		void* view = ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, size);
		std::memcpy(view, entries.data(), entries.size() * sizeof(entry_t));
	}
	const auto& database = REL::IDDatabase::instance();
	say("count", database.table().size());
	for (const auto& entry : entries) {
		say(fmt::format("offset.{}", entry.id), database.id2offset(entry.id));
	}
	return 0;
}

TEST_F(AddressLibraryFaults, EveryCutOfASmallBinaryFileIsReportedAsMissingAndSurvived)
{
	struct Edition
	{
		const char* variant;
		int format;
		REL::Version version;
		const char* file;
	};
	for (const auto& e : {Edition{se_variant, tcmwd::test::se_format, se_version, se_file},
	                      Edition{ae_variant, tcmwd::test::ae_format, ae_version, ae_file}}) {
		SCOPED_TRACE(e.variant);
		std::filesystem::remove_all(dir / "Data");
		const auto whole = tcmwd::test::write_binary_library(e.format, e.version, small);
		put(e.file, whole);
		std::vector<std::wstring> files;
		std::vector<std::string> expected;
		for (std::size_t length = 0; length < whole.size(); ++length) {
			const auto name = fmt::format("Data/SKSE/Plugins/cut-{}.bin", length);
			put(name, std::vector<std::byte>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
			files.push_back(tcmwd::game::widen(name));
			expected.push_back(fmt::format("Failed to locate an appropriate address library with the path: {}", name));
		}
		files.push_back(tcmwd::game::widen(e.file)); // and whole again: it loads as before

		const auto result = play("faults_reload", e.variant, files);
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.logged("critical"), expected);
		EXPECT_EQ(result.said_once("count"), "0x4");
	}
}

TEST_F(AddressLibraryFaults, EveryCutOfASmallVRTableIsReportedOrReadAsWhatItStillSays)
{
	const std::string whole = "id,offset\n3,1.1.5\n10,100\n20,200\n30,300\n";
	put(vr_file, whole);
	const auto damaged = [](std::size_t a_length, std::string_view a_what) {
		return fmt::format("VR Address Library file Data/SKSE/Plugins/cut-{}.csv is damaged: {} Please redownload.",
		                   a_length, a_what);
	};
	const auto expected_for = [&](std::size_t a_length) -> std::optional<std::string> {
		const auto text = std::string_view{whole}.substr(0, a_length);
		if (a_length <= std::string_view{"id,offset\n"}.size()) {
			return damaged(a_length, "it ends before row 2, which must hold the entry count and a label.");
		}
		if (a_length == std::string_view{"id,offset\n3"}.size()) {
			return damaged(a_length, "row 2 holds only one field, but must hold the entry count and a label.");
		}
		if (a_length <= whole.find("30")) {
			// The count row is there, with as much of its label as the cut left; entry rows are missing.
			const auto label_at = whole.find(',', 10) + 1;
			const auto label_end = std::min(text.size(), whole.find('\n', label_at));
			const auto entries_at = whole.find('\n', label_at) + 1;
			std::uint64_t rows = 0;
			for (auto at = entries_at; at < text.size(); at = whole.find('\n', at) + 1) {
				++rows;
			}
			return fmt::format("VR Address Library {} loaded only {} entries but expected 3. Please redownload.",
			                   text.substr(label_at, label_end - label_at), rows);
		}
		if (text.ends_with("\n3") || text.ends_with("\n30")) {
			return damaged(a_length, "row 5 holds only one field, but must hold an id and an offset.");
		}
		if (text.ends_with("\n30,")) {
			return damaged(a_length, "the offset \"\" in row 5 is not a hexadecimal number of up to 32 bits.");
		}
		return std::nullopt; // "30,3", "30,30", "30,300": the last offset is read as far as it goes
	};

	std::vector<std::wstring> files;
	std::vector<std::string> expected;
	for (std::size_t length = 0; length < whole.size(); ++length) {
		const auto name = fmt::format("Data/SKSE/Plugins/cut-{}.csv", length);
		put(name, std::string_view{whole}.substr(0, length));
		files.push_back(tcmwd::game::widen(name));
		if (const auto message = expected_for(length)) {
			expected.push_back(*message);
		}
	}
	ASSERT_EQ(expected.size(), whole.size() - 3) << "three cuts still read as a table";
	files.push_back(tcmwd::game::widen(vr_file));

	const auto result = play("faults_reload", vr_variant, files);
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.logged("critical"), expected);
	EXPECT_EQ(result.said_once("count"), "0x3");
}

TEST_F(AddressLibraryFaults, EveryTypeByteWithoutAnIdCodingIsUnhandled)
{
	put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, small));
	std::vector<std::wstring> files;
	for (unsigned type = 0; type <= 0xFF; ++type) {
		if ((type & 0x0F) < 8) {
			continue;
		}
		// A sound first entry, then the bad type byte with enough bytes behind it for any coding.
		tcmwd::test::BinaryLibraryOptions options;
		options.address_count = 2;
		options.stream = tcmwd::test::ByteWriter{}
		                     .u8(0x00)
		                     .u64(1)
		                     .u64(0x10)
		                     .u8(static_cast<std::uint8_t>(type))
		                     .u64(0)
		                     .u64(0)
		                     .take();
		const auto name = fmt::format("Data/SKSE/Plugins/type-{:02X}.bin", type);
		put(name, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, {}, options));
		files.push_back(tcmwd::game::widen(name));
	}
	const auto result = play("faults_reload", ae_variant, files);
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>(files.size(), "unhandled type"));
	EXPECT_EQ(result.said_once("count"), "0x0") << "a half-decoded table is not kept";
}

TEST_F(AddressLibraryFaults, WrongFormatNumbersEndTheGameNamingTheNumberRead)
{
	struct Case
	{
		const char* variant;
		const char* file;
		REL::Version version;
		std::int32_t format;
	};
	const Case cases[] = {
	    {ae_variant, ae_file, ae_version, 0},  {ae_variant, ae_file, ae_version, 3},
	    {ae_variant, ae_file, ae_version, -1}, {ae_variant, ae_file, ae_version, INT32_MAX},
	    {se_variant, se_file, se_version, 0},  {se_variant, se_file, se_version, INT32_MIN},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(fmt::format("{} {}", c.variant, c.format));
		std::filesystem::remove_all(dir / "Data");
		put(c.file, tcmwd::test::write_binary_library(c.format, c.version, small));
		const auto result = play("faults_reload", c.variant);
		EXPECT_EQ(result.exit_code, 1u) << result.output;
		EXPECT_EQ(result.logged("critical"),
		          std::vector<std::string>{fmt::format("Unsupported address library format: {}", c.format)});
		EXPECT_EQ(result.said("count"), std::vector<std::string>{});
	}
}

TEST_F(AddressLibraryFaults, LargerSectionOfTheSameNameIsUsedAsItIs)
{
	put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, small));
	// Four pages where the library needs four entries: its entries are the first four of the
	// section, whatever the file's stream says, and the rest is never looked at.
	const auto result =
	    play("faults_held_section", ae_variant,
	         {L"16384", L"writable", L"1", L"0x11", L"2", L"0x22", L"3", L"0x33", L"4", L"0x44", L"5", L"0x55"});
	ASSERT_EQ(result.exit_code, 1u) << result.output;
	EXPECT_EQ(result.said_once("made"), "yes");
	EXPECT_EQ(result.said_once("count"), "0x4");
	EXPECT_EQ(result.said("offset.1"), std::vector<std::string>{"0x11"});
	EXPECT_EQ(result.said("offset.4"), std::vector<std::string>{"0x44"});
	EXPECT_EQ(result.logged("critical"),
	          std::vector<std::string>{"Failed to find the id within the address library: 5"})
	    << "the fifth entry of the section lies beyond the library's table";
}

TEST_F(AddressLibraryFaults, SectionOfTheSameNameWithoutWriteAccessCannotBeMapped)
{
	put(ae_file, tcmwd::test::write_binary_library(tcmwd::test::ae_format, ae_version, small));
	put(vr_file, tcmwd::test::write_csv_library("1.1.5", small));
	for (const auto* variant : {ae_variant, vr_variant}) {
		SCOPED_TRACE(variant);
		const auto result = play("faults_held_section", variant, {L"4096", L"read-only"});
		EXPECT_EQ(result.exit_code, 1u) << result.output;
		EXPECT_EQ(result.said_once("made"), "yes");
		EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"failed to create shared mapping"});
		EXPECT_EQ(result.said("count"), std::vector<std::string>{});
	}
}
