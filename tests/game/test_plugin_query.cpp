/*
 * Calls the plugin's query entry point with chosen host records and checks its answer, the info it
 * fills and its critical lines. The plugin_query scene builds the host's record from its
 * arguments, passes it on and says the answer and the info fields. The first test runs a table of
 * game variants and claimed runtimes through that scene; the second passes null for one of the two
 * pointers at a time.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <fmt/format.h>

#include "GameFolder.h"
#include "Host.h"
#include "REL/Version.h"
#include "Scene.h"

using tcmwd::game::Host;
using tcmwd::game::PluginLibrary;
using tcmwd::game::run;
using tcmwd::game::say;

// The host asks: --runtime <its version> [--editor] [--no-info] [--no-record]
TCMWD_SCENE(plugin_query)
{
	const PluginLibrary plugin;
	if (!plugin.module()) {
		say("error", "the plugin did not load");
		return 3;
	}
	const Host host;
	// A missing or unreadable --runtime ends up as a default version in the record, which lets the
	// --no-record run leave the argument out.
	const auto runtime = REL::parse_product_version(tcmwd::game::arg_value(args, L"--runtime").value_or(L""));
	const auto record = host.query_record(runtime.value_or(REL::Version{}), tcmwd::game::has_arg(args, L"--editor"));

	SKSE::PluginInfo info;
	// Filled with a pattern rather than zeros, so a field the plugin does not write stands out:
	// infoVersion would be said as 0xcdcdcdcd instead of 0x1.
	std::memset(&info, 0xCD, sizeof(info));
	const bool accepted = plugin.query(tcmwd::game::has_arg(args, L"--no-record") ? nullptr : &record,
	                                   tcmwd::game::has_arg(args, L"--no-info") ? nullptr : &info);
	say("accepted", accepted ? "true" : "false");
	// Without an info pointer the struct still holds the fill pattern, so its name must not be
	// read.
	if (!tcmwd::game::has_arg(args, L"--no-info")) {
		say("info.infoVersion", info.infoVersion);
		say("info.name", info.name);
		say("info.version", info.version);
	}
	return 0;
}

TEST(PluginQuery, AcceptsTheRuntimesItSupportsAndFillsTheInfoFirst)
{
	// The variant selects the game the scene runs as, while hostRuntime is the version the host
	// claims; the two may disagree.
	struct Case
	{
		const char* variant;
		const wchar_t* hostRuntime;
		bool editor;
		bool accepted;
		const char* critical; // the one critical line, or none
	};
	const Case cases[] = {
	    {"se-1.5.97.0", L"1.5.97.0", true, false, "Loaded in editor, marking as incompatible"},
	    {"se-1.5.97.0", L"1.5.38.0", false, false, "Unsupported runtime version 1-5-38-0"},
	    {"se-1.5.97.0", L"1.5.39.0", false, true, nullptr},
	    {"se-1.5.97.0", L"1.5.97.0", false, true, nullptr},
	    {"se-1.5.97.0", L"1.4.15.0", false, false, "Unsupported runtime version 1-4-15-0"},
	    {"vr-1.4.15.0", L"1.4.14.0", false, false, "Unsupported runtime version 1-4-14-0"},
	    {"vr-1.4.15.0", L"1.4.15.0", false, true, nullptr},
	    {"vr-1.4.15.0", L"1.0.0.0", true, false, "Loaded in editor, marking as incompatible"},
	    // The runtime comes from the game's executable; the host's word only meets its minimum.
	    {"ae-1.6.640.0", L"0.0.0.1", false, true, nullptr},
	    {"ae-1.6.640.0", L"1.6.1170.0", false, true, nullptr},
	    {"ae-1.6.1170.0", L"1.5.38.0", false, true, nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(fmt::format("{} host {} editor {}", c.variant, tcmwd::game::narrow(c.hostRuntime), c.editor));
		const auto dir = tcmwd::game::scratch_dir("query");
		tcmwd::game::write_game_library(dir, c.variant);
		std::vector<std::wstring> args{L"--runtime", c.hostRuntime};
		if (c.editor) {
			args.emplace_back(L"--editor");
		}
		const auto result = run({.scene = "plugin_query",
		                         .variant = c.variant,
		                         .workdir = dir,
		                         .args = args,
		                         .env = {{L"SKSE_RUNTIME", std::nullopt}}});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("accepted"), c.accepted ? "true" : "false");
		// A null text becomes an empty list, so an accepted query must log no critical line at
		// all.
		const auto critical = c.critical ? std::vector<std::string>{c.critical} : std::vector<std::string>{};
		EXPECT_EQ(result.logged("critical"), critical) << result.output;
		// Checked for refused queries too, which shows that the info is filled whatever the answer
		// is.
		EXPECT_EQ(result.said_once("info.infoVersion"), "0x1");
		EXPECT_EQ(result.said_once("info.name"), "TandemCueMenderWrightlyDoven");
		EXPECT_EQ(result.said_once("info.version"), fmt::format("{:#x}", PluginLibrary::version().pack()));
	}
}

TEST(PluginQuery, MissingRecordsAreNeverReadThrough)
{
	const auto no_info =
	    run({.scene = "plugin_query", .variant = "vr-1.4.15.0", .args = {L"--runtime", L"1.4.15.0", L"--no-info"}});
	ASSERT_EQ(no_info.exit_code, 0u) << no_info.output;
	EXPECT_EQ(no_info.said_once("accepted"), "true");

	// The record's address is replaced by null, so a plugin that read it would crash and the exit
	// code check would fail.
	const auto no_record = run({.scene = "plugin_query", .variant = "vr-1.4.15.0", .args = {L"--no-record"}});
	ASSERT_EQ(no_record.exit_code, 0u) << no_record.output;
	EXPECT_EQ(no_record.said_once("accepted"), "false");
	EXPECT_EQ(no_record.said_once("info.name"), "TandemCueMenderWrightlyDoven") << "the info is filled all the same";
	EXPECT_EQ(no_record.logged("critical"),
	          std::vector<std::string>{"query interface is null, marking as incompatible"});
}
