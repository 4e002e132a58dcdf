/*
 * Three scenes print what REL::Module finds out about the running executable, and the tests start
 * them under different game variants and compare the printed values. The variant supplies the
 * executable and its version, while the SKSE_RUNTIME variable can name the module to look for.
 * Where the lookup must fail, the tests expect exit code 1, the report in the output and no value
 * printed, because the scene reads the module before it says anything.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fmt/format.h>

#include "EngineSpace.h"
#include "REL/Module.h"
#include "Scene.h"

using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::SceneRun;

namespace
{
	// Neither const nor zero, so that it is stored in the image's initialized writable data, where
	// the segment scene looks for it.
	int g_writable = 1;

	// The prefix keeps the keys apart when one run reports the module a second time, as the reset
	// scene does with "again.".
	void say_module(const REL::Module& a_module, std::string_view a_prefix)
	{
		say(fmt::format("{}filename", a_prefix), tcmwd::game::narrow(a_module.filename()));
		// The load address can differ between runs, so the comparison with the process's own image
		// is made here and only its outcome is said.
		say(fmt::format("{}base_is_image", a_prefix),
		    a_module.base() == reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)) ? "yes" : "no");
		say(fmt::format("{}base", a_prefix), a_module.base());
		say(fmt::format("{}version", a_prefix), a_module.version().to_string("."));
		say(fmt::format("{}runtime", a_prefix), static_cast<std::uint64_t>(a_module.runtime()));
	}

	// The end is exclusive: a segment at 0x1000 of size 0x200 contains 0x11FF but not 0x1200.
	bool contains(const REL::Segment& a_segment, const void* a_address)
	{
		const auto address = reinterpret_cast<std::uintptr_t>(a_address);
		return a_segment.address <= address && address < a_segment.address + a_segment.size;
	}
} // namespace

TCMWD_SCENE(module)
{
	say_module(REL::Module::instance(), "");
	return 0;
}

TCMWD_SCENE(module_reset)
{
	// The reference is taken before the reset and read after it, which shows the cleared object
	// itself. Calling instance() again at this point would fill it anew, so that call comes last,
	// after the cleared values have been said.
	auto& module = REL::Module::instance();
	REL::Module::reset();
	say("reset.runtime", static_cast<std::uint64_t>(module.runtime()));
	say("reset.base", module.base());
	say("reset.version", module.version().to_string("."));
	say("reset.filename", tcmwd::game::narrow(module.filename()));
	say("reset.text", module.segment(REL::SegmentKind::text_exec).size);
	say_module(REL::Module::instance(), "again.");
	return 0;
}

TCMWD_SCENE(module_segments)
{
	const auto& module = REL::Module::instance();
	const auto text = module.segment(REL::SegmentKind::text_exec);
	const auto engine = tcmwd::game::engine_space();
	say("text.base_is_module", text.module_base == module.base() ? "yes" : "no");
	say("text.holds_code",
	    contains(text, reinterpret_cast<const void*>(&tcmwd::game::run_requested_scene)) ? "yes" : "no");
	// Checking the first and the last byte places the whole engine range inside the segment. The
	// last byte lies at size - 1, as one further would already be outside the range.
	say("text.holds_engine",
	    contains(text, engine.data()) && contains(text, engine.data() + engine.size() - 1) ? "yes" : "no");
	say("data.holds_variable", contains(module.segment(REL::SegmentKind::data), &g_writable) ? "yes" : "no");
	// A string literal is constant data, the read-only counterpart of the variable checked above.
	say("rdata.holds_literal", contains(module.segment(REL::SegmentKind::rdata), "literal text") ? "yes" : "no");
	say("pdata.found", module.segment(REL::SegmentKind::pdata).size != 0 ? "yes" : "no");
	say("text_write.size", module.segment(REL::SegmentKind::text_write).size);
	return 0;
}

TEST(GameModule, FindsTheGameAndReadsItsProductVersion)
{
	struct Case
	{
		const char* variant;
		const char* filename;
		const char* version;
		REL::Runtime runtime;
	};
	const Case cases[] = {
	    {"se-1.5.97.0", "SkyrimSE.exe", "1.5.97.0", REL::Runtime::SE},
	    {"ae-1.6.640.0", "SkyrimSE.exe", "1.6.640.0", REL::Runtime::AE},
	    {"ae-1.6.1170.0", "SkyrimSE.exe", "1.6.1170.0", REL::Runtime::AE},
	    {"vr-1.4.15.0", "SkyrimVR.exe", "1.4.15.0", REL::Runtime::VR},
	    {"se-2.0.0.0", "SkyrimSE.exe", "2.0.0.0", REL::Runtime::SE},
	    {"se-three-pieces", "SkyrimSE.exe", "1.5.97.0", REL::Runtime::SE},
	    {"se-five-pieces", "SkyrimSE.exe", "1.2.3.4", REL::Runtime::SE},
	    {"ae-wide-patch", "SkyrimSE.exe", "1.6.4464.0", REL::Runtime::AE},
	};
	for (const auto& c : cases) {
		// The variable is explicitly given no value here, so that one set on the machine running
		// the tests cannot choose another executable name.
		const auto result = run({.scene = "module", .variant = c.variant, .env = {{L"SKSE_RUNTIME", std::nullopt}}});
		SCOPED_TRACE(c.variant);
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("filename"), c.filename);
		EXPECT_EQ(result.said_once("base_is_image"), "yes");
		EXPECT_EQ(result.said_once("version"), c.version);
		// The scene says numbers in hexadecimal, so the expected runtime is formatted the same
		// way; VR, for instance, becomes "0x4".
		EXPECT_EQ(result.said_once("runtime"), fmt::format("{:#x}", static_cast<int>(c.runtime)));
	}
}

TEST(GameModule, EmptyVariableCountsAsUnset)
{
	// An empty value is passed, unlike the missing one above, and the default name must still be
	// found.
	const auto result = run({.scene = "module", .variant = "vr-1.4.15.0", .env = {{L"SKSE_RUNTIME", L""}}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("filename"), "SkyrimVR.exe");
	EXPECT_EQ(result.said_once("version"), "1.4.15.0");
}

TEST(GameModule, VariableNamesTheExecutable)
{
	// The variable replaces the default names, so an executable with a name of its own is found
	// and its version read as usual.
	const auto renamed =
	    run({.scene = "module", .variant = "renamed-1.5.97.0", .env = {{L"SKSE_RUNTIME", L"Game.exe"}}});
	ASSERT_EQ(renamed.exit_code, 0u) << renamed.output;
	EXPECT_EQ(renamed.said_once("filename"), "Game.exe");
	EXPECT_EQ(renamed.said_once("base_is_image"), "yes");
	EXPECT_EQ(renamed.said_once("version"), "1.5.97.0");

	// A name that is not loaded ends the game even though a default name would be found.
	const auto missing = run({.scene = "module", .variant = "se-1.5.97.0", .env = {{L"SKSE_RUNTIME", L"Other.exe"}}});
	EXPECT_EQ(missing.exit_code, 1u) << missing.output;
	EXPECT_NE(missing.output.find("Failed to obtain module handle for: \"Other.exe\".\nYou have likely renamed the "
	                              "executable to something unexpected. Renaming the executable back to \"Other.exe\" "
	                              "may resolve the issue."),
	          std::string::npos)
	    << missing.output;
	// The filename is the first thing the scene says, so its absence shows that the module was
	// never handed to the scene.
	EXPECT_TRUE(missing.said("filename").empty());
}

TEST(GameModule, RenamedExecutableEndsTheGameNamingTheDefaultTwice)
{
	const auto result =
	    run({.scene = "module", .variant = "renamed-1.5.97.0", .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	EXPECT_EQ(result.exit_code, 1u);
	// The logged message holds just the first line of the report. Its remaining lines are
	// therefore looked up in the whole output below.
	const auto critical = result.logged("critical");
	ASSERT_EQ(critical.size(), 1u) << result.output;
	EXPECT_EQ(critical[0], "Failed to obtain module handle for: \"SkyrimSE.exe\".");
	EXPECT_NE(result.output.find("Failed to obtain module handle for: \"SkyrimSE.exe\".\nYou have likely renamed the "
	                             "executable to something unexpected. Renaming the executable back to \"SkyrimSE.exe\" "
	                             "may resolve the issue."),
	          std::string::npos)
	    << result.output;
	EXPECT_TRUE(result.said("filename").empty()) << "nothing runs after the report";
}

TEST(GameModule, UnreadableVersionEndsTheGame)
{
	// Both variants must end with the same report, which names the file whose version could not be
	// obtained.
	for (const auto* variant : {"se-no-version", "se-no-number"}) {
		SCOPED_TRACE(variant);
		const auto result = run({.scene = "module", .variant = variant, .env = {{L"SKSE_RUNTIME", std::nullopt}}});
		EXPECT_EQ(result.exit_code, 1u);
		EXPECT_EQ(result.logged("critical"),
		          std::vector<std::string>{"Failed to obtain file version info for: SkyrimSE.exe"});
		EXPECT_NE(result.output.find("Failed to obtain file version info for: SkyrimSE.exe\nPlease "
		                             "contact the author of this script extender plugin for further assistance."),
		          std::string::npos)
		    << result.output;
		EXPECT_TRUE(result.said("filename").empty());
	}
}

TEST(GameModule, ResetForgetsTheModuleUntilNextUse)
{
	const auto result = run({.scene = "module_reset", .variant = "vr-1.4.15.0"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	// The cleared runtime is 0x1 although the game is VR, whose value 0x4 returns with the next
	// use below. A cleared module therefore cannot be recognized by its runtime alone; its base of
	// zero tells it apart.
	EXPECT_EQ(result.said_once("reset.runtime"), "0x1");
	EXPECT_EQ(result.said_once("reset.base"), "0x0");
	EXPECT_EQ(result.said_once("reset.version"), "0.0.0.0");
	EXPECT_EQ(result.said_once("reset.filename"), "");
	EXPECT_EQ(result.said_once("reset.text"), "0x0");
	EXPECT_EQ(result.said_once("again.filename"), "SkyrimVR.exe");
	EXPECT_EQ(result.said_once("again.runtime"), "0x4");
	EXPECT_EQ(result.said_once("again.base_is_image"), "yes");
}

TEST(GameModule, SegmentsLieWhereTheImageHasThem)
{
	const auto result = run({.scene = "module_segments", .variant = "ae-1.6.1170.0"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("text.base_is_module"), "yes");
	EXPECT_EQ(result.said_once("text.holds_code"), "yes");
	EXPECT_EQ(result.said_once("text.holds_engine"), "yes");
	EXPECT_EQ(result.said_once("data.holds_variable"), "yes");
	EXPECT_EQ(result.said_once("rdata.holds_literal"), "yes");
	EXPECT_EQ(result.said_once("pdata.found"), "yes");
	EXPECT_EQ(result.said_once("text_write.size"), "0x0") << "the game's .text is not writable";
}
