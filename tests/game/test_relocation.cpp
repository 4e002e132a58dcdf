#include <gtest/gtest.h>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "REL/ID.h"
#include "Scene.h"
#include "TestData.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::test::entry_t;

namespace
{
	std::uint64_t number(std::wstring_view a_text)
	{
		return std::stoull(std::wstring{a_text}, nullptr, 0);
	}

	// Each argument is "kind se ae vr" with kind ids, vroffset or offsets; the scene resolves them in order.
	std::vector<std::wstring> record(std::string_view a_kind, std::uint64_t a_se, std::uint64_t a_ae,
	                                 std::uint64_t a_vr)
	{
		return {tcmwd::game::widen(a_kind), std::to_wstring(a_se), std::to_wstring(a_ae), std::to_wstring(a_vr)};
	}

	std::vector<std::wstring> concat(std::initializer_list<std::vector<std::wstring>> a_parts)
	{
		std::vector<std::wstring> all;
		for (const auto& part : a_parts) {
			all.insert(all.end(), part.begin(), part.end());
		}
		return all;
	}

	void put(const std::filesystem::path& a_dir, const std::string& a_file, const void* a_data, std::size_t a_size)
	{
		tcmwd::test::write_file(a_dir / "Data/SKSE/Plugins" / a_file, a_data, a_size);
	}
} // namespace

TCMWD_SCENE(resolve)
{
	const auto base = REL::Module::instance().base();
	for (std::size_t i = 0; i + 3 < args.size(); i += 4) {
		const auto kind = args[i];
		const auto se = number(args[i + 1]), ae = number(args[i + 2]), vr = number(args[i + 3]);
		const auto key = fmt::format("{}.{}", tcmwd::game::narrow(kind), i / 4);
		if (kind == L"ids") {
			const REL::RuntimeIDs ids{se, ae, vr};
			say(key + ".offset", ids.offset());
			const auto address = ids.address();
			say(key + ".address", address ? address - base : 0);
			say(key + ".zero", address == 0 ? "yes" : "no");
		} else if (kind == L"vroffset") {
			const REL::RuntimeIDsWithVROffset ids{se, ae, vr};
			say(key + ".offset", ids.offset());
			const auto address = ids.address();
			say(key + ".address", address ? address - base : 0);
			say(key + ".zero", address == 0 ? "yes" : "no");
		} else {
			say(key + ".offset", REL::RuntimeOffsets{se, ae, vr}.offset());
		}
	}
	return 0;
}

TEST(Relocation, VrOffsetsNeedNoAddressLibrary)
{
	// No library file in the game folder: any attempt to load one would end the scene.
	const auto result =
	    run({.scene = "resolve",
	         .variant = "vr-1.4.15.0",
	         .args = concat({record("vroffset", 62389, 63330, 0xB18A50), record("vroffset", 62389, 63330, 0),
	                         record("offsets", 0x104, 0x104, 0x104), record("offsets", 1, 2, 3)})});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("vroffset.0.offset"), "0xb18a50");
	EXPECT_EQ(result.said_once("vroffset.0.address"), "0xb18a50") << "base plus the offset";
	EXPECT_EQ(result.said_once("vroffset.1.zero"), "yes");
	EXPECT_EQ(result.said_once("offsets.2.offset"), "0x104");
	EXPECT_EQ(result.said_once("offsets.3.offset"), "0x3");
	EXPECT_TRUE(result.logged("critical").empty());
}

TEST(Relocation, EachRuntimeTakesItsOwnIdFromItsOwnTable)
{
	const std::vector<entry_t> entries{{56606, 0xA01280}, {57010, 0xA882E0}, {56607, 0x9C67F0}};

	const auto vr_dir = tcmwd::game::scratch_dir("resolve-vr");
	const auto csv = tcmwd::test::write_csv_library("1.4.15.0", entries);
	put(vr_dir, "version-1-4-15-0.csv", csv.data(), csv.size());
	const auto vr = run({.scene = "resolve",
	                     .variant = "vr-1.4.15.0",
	                     .workdir = vr_dir,
	                     .args = concat({record("ids", 56607, 57010, 56606), record("vroffset", 56607, 57010, 0x1234),
	                                     record("offsets", 1, 2, 3)})});
	ASSERT_EQ(vr.exit_code, 0u) << vr.output;
	EXPECT_EQ(vr.said_once("ids.0.offset"), "0xa01280");
	EXPECT_EQ(vr.said_once("ids.0.address"), "0xa01280");
	EXPECT_EQ(vr.said_once("vroffset.1.offset"), "0x1234");
	EXPECT_EQ(vr.said_once("offsets.2.offset"), "0x3");

	const auto ae_dir = tcmwd::game::scratch_dir("resolve-ae");
	const auto ae_file = tcmwd::test::write_binary_library(tcmwd::test::ae_format, {1, 6, 640, 0}, entries);
	put(ae_dir, "versionlib-1-6-640-0.bin", ae_file.data(), ae_file.size());
	const auto ae = run({.scene = "resolve",
	                     .variant = "ae-1.6.640.0",
	                     .workdir = ae_dir,
	                     .args = concat({record("ids", 56607, 57010, 56606), record("vroffset", 56607, 57010, 0x1234),
	                                     record("offsets", 1, 2, 3)})});
	ASSERT_EQ(ae.exit_code, 0u) << ae.output;
	EXPECT_EQ(ae.said_once("ids.0.offset"), "0xa882e0");
	EXPECT_EQ(ae.said_once("vroffset.1.offset"), "0xa882e0");
	EXPECT_EQ(ae.said_once("offsets.2.offset"), "0x2");

	const auto se_dir = tcmwd::game::scratch_dir("resolve-se");
	const auto se_file = tcmwd::test::write_binary_library(tcmwd::test::se_format, {1, 5, 97, 0}, entries);
	put(se_dir, "version-1-5-97-0.bin", se_file.data(), se_file.size());
	const auto se = run({.scene = "resolve",
	                     .variant = "se-1.5.97.0",
	                     .workdir = se_dir,
	                     .args = concat({record("ids", 56607, 57010, 56606), record("offsets", 1, 2, 3)})});
	ASSERT_EQ(se.exit_code, 0u) << se.output;
	EXPECT_EQ(se.said_once("ids.0.offset"), "0x9c67f0");
	EXPECT_EQ(se.said_once("offsets.1.offset"), "0x1");
}

TEST(Relocation, AnIdOfZeroResolvesToNothingWithoutTheTable)
{
	// The other runtimes' ids are not looked at, and with no library file in the folder the
	// table is never loaded.
	const auto result = run({.scene = "resolve",
	                         .variant = "se-1.5.97.0",
	                         .args = concat({record("ids", 0, 57010, 56606), record("vroffset", 0, 1, 2)})});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("ids.0.offset"), "0x0");
	EXPECT_EQ(result.said_once("ids.0.zero"), "yes");
	EXPECT_EQ(result.said_once("vroffset.1.zero"), "yes");
}

TEST(Relocation, AnIdMissingFromTheTableEndsTheGame)
{
	const std::vector<entry_t> entries{{10, 0x100}, {30, 0x300}};
	const auto dir = tcmwd::game::scratch_dir("resolve-missing");
	const auto file = tcmwd::test::write_binary_library(tcmwd::test::se_format, {1, 5, 97, 0}, entries);
	put(dir, "version-1-5-97-0.bin", file.data(), file.size());
	const auto result =
	    run({.scene = "resolve",
	         .variant = "se-1.5.97.0",
	         .workdir = dir,
	         .args = concat({record("ids", 10, 0, 0), record("ids", 20, 0, 0), record("ids", 30, 0, 0)})});
	EXPECT_EQ(result.exit_code, 1u);
	EXPECT_EQ(result.said_once("ids.0.offset"), "0x100");
	EXPECT_TRUE(result.said("ids.1.offset").empty());
	EXPECT_TRUE(result.said("ids.2.offset").empty()) << "nothing runs after the report";
	EXPECT_NE(result.output.find("Failed to find the id within the address library: 20\nThis means this script "
	                             "extender plugin is incompatible with the address library for this version of the "
	                             "game, and thus does not support it."),
	          std::string::npos)
	    << result.output;
}
