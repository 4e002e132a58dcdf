/*
 * A scene loads the plugin into the game process, works out the address each static binding should
 * have and counts that address in the plugin's writable data. The tests run it with fixed VR
 * offsets, with an address library, and with a library lacking one id. The last case must end the
 * process during loading, before the scene says anything.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fmt/format.h>

#include "GameFolder.h"
#include "Host.h"
#include "REL/Version.h"
#include "Scene.h"

using tcmwd::game::PluginLibrary;
using tcmwd::game::run;
using tcmwd::game::say;

namespace
{
	// How often each value occurs, pointer-aligned, in the writable sections of a loaded image:
	// where its static slots live.
	std::vector<std::size_t> count_in_writable_data(HMODULE a_module, const std::vector<std::uintptr_t>& a_values)
	{
		// A module handle is the address the image is loaded at, so its headers can be read in
		// place, from the DOS header to the NT headers to the section table.
		const auto* base = reinterpret_cast<const std::byte*>(a_module);
		const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
		const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
		const auto* section = IMAGE_FIRST_SECTION(nt);
		std::vector<std::size_t> counts(a_values.size());
		for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
			// Skipping sections that are not writable keeps an equal value in code or constants
			// from being counted as a slot.
			if (!(section->Characteristics & IMAGE_SCN_MEM_WRITE)) {
				continue;
			}
			const auto* words = reinterpret_cast<const std::uintptr_t*>(base + section->VirtualAddress);
			// This is the section's size in memory, which also covers data that takes no room in
			// the file. The division drops an incomplete word at the end: 0x1004 bytes give 0x200
			// words of 8 bytes.
			const auto count = section->Misc.VirtualSize / sizeof(std::uintptr_t);
			for (std::size_t w = 0; w < count; ++w) {
				for (std::size_t v = 0; v < a_values.size(); ++v) {
					counts[v] += words[w] == a_values[v] ? 1 : 0;
				}
			}
		}
		return counts;
	}
} // namespace

// Loads the plugin and reports, for each static binding, whether its slot holds the game's load
// address plus the offset the runtime gives it.
TCMWD_SCENE(plugin_bindings)
{
	const PluginLibrary plugin;
	say("loaded", plugin.module() ? "true" : "false");
	// Without the module there are no headers to walk, so the scene stops with code 3, which the
	// tests do not accept.
	if (!plugin.module()) {
		return 3;
	}
	const auto base = reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
	const auto runtime = REL::runtime_of(tcmwd::game::variant_version(tcmwd::game::narrow(args.at(0))));
	std::vector<std::uintptr_t> expected;
	for (const auto& binding : tcmwd::game::static_bindings) {
		// VR takes the offset stored in the binding itself. The other runtimes take the binding's
		// id for that runtime and look up where the engine has it.
		const auto offset =
		    runtime == REL::Runtime::VR ? binding->vrOffset : tcmwd::game::engine_offset(binding->for_runtime(runtime));
		expected.push_back(base + offset);
	}
	const auto counts = count_in_writable_data(plugin.module(), expected);
	for (std::size_t i = 0; i < counts.size(); ++i) {
		say(fmt::format("slot.{}", i), counts[i]);
	}
	return 0;
}

TEST(StaticBindings, UnderVrTakeTheFixedOffsetsWithoutAnyAddressLibrary)
{
	const auto dir = tcmwd::game::scratch_dir("bindings-vr"); // holds no address library file
	const auto result =
	    run({.scene = "plugin_bindings", .variant = "vr-1.4.15.0", .workdir = dir, .args = {L"vr-1.4.15.0"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("loaded"), "true");
	for (const auto* slot : {"slot.0", "slot.1", "slot.2", "slot.3"}) {
		// Exactly one hit is wanted: zero would mean the slot holds another address, and two that
		// the value is stored twice.
		EXPECT_EQ(result.said_once(slot), "0x1") << slot;
	}
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{});
}

TEST(StaticBindings, UnderSeAndAeTakeTheLibrarysOffsets)
{
	for (const auto* variant : {"se-1.5.97.0", "ae-1.6.640.0"}) {
		SCOPED_TRACE(variant);
		const auto dir = tcmwd::game::scratch_dir("bindings");
		// The library has to be in the working directory before the run, because the bindings are
		// resolved while the plugin loads.
		tcmwd::game::write_game_library(dir, variant);
		const auto result = run({.scene = "plugin_bindings",
		                         .variant = variant,
		                         .workdir = dir,
		                         .args = {tcmwd::game::widen(variant)},
		                         .env = {{L"SKSE_RUNTIME", std::nullopt}}});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		for (const auto* slot : {"slot.0", "slot.1", "slot.2", "slot.3"}) {
			EXPECT_EQ(result.said_once(slot), "0x1") << slot;
		}
	}
}

TEST(StaticBindings, LibraryWithoutTheNeverCalledServiceEndsTheGameWhileLoading)
{
	const auto dir = tcmwd::game::scratch_dir("bindings-missing");
	// The extra argument lists the ids to leave out of the library, here a single one.
	tcmwd::game::write_game_library(dir, "se-1.5.97.0", {Hooks::ids::unnamed_engine_function.se});
	const auto result = run({.scene = "plugin_bindings",
	                         .variant = "se-1.5.97.0",
	                         .workdir = dir,
	                         .args = {L"se-1.5.97.0"},
	                         .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	// The scene says "loaded" directly after constructing the PluginLibrary, whatever the result,
	// so a missing entry means the process ended inside that step.
	EXPECT_TRUE(result.said("loaded").empty()) << "LoadLibraryW never returned";
	EXPECT_EQ(result.logged("critical"),
	          std::vector<std::string>{"Failed to find the id within the address library: 56765"});
	EXPECT_NE(result.output.find("Failed to find the id within the address library: 56765\nThis means this script "
	                             "extender plugin is incompatible with the address library for this version of the "
	                             "game, and thus does not support it."),
	          std::string::npos)
	    << result.output;
}
