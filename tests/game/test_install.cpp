#include <gtest/gtest.h>

#include <fmt/format.h>

#include "GameFolder.h"
#include "GameSession.h"
#include "LogReader.h"

using tcmwd::game::run_session;
using tcmwd::game::SceneResult;
using tcmwd::game::Session;
using tcmwd::game::UniqueGameFolder;

namespace
{
	const std::string version_line = "[info] " + tcmwd::game::version_message();
	constexpr const char* hooking_line = "[info] Hooking...";
	constexpr const char* success_line = "[info] ...success";
	constexpr const char* execute_read = "0x20 -> 0x20";
	constexpr const char* read_only = "0x2 -> 0x2";

	std::vector<std::string> messages(const std::filesystem::path& a_file)
	{
		std::string error;
		auto result = tcmwd::game::log_messages(a_file, error);
		EXPECT_EQ(error, "");
		return result;
	}

	// An address the scene reported that lies in memory of no module, as the plugin's lines name it.
	std::string loose_address(const SceneResult& a_result, const std::string& a_key)
	{
		return fmt::format("memory of no module at 0x{:016X}", std::stoull(a_result.said_once(a_key), nullptr, 16));
	}

	// An address of the game that the scene reported, as the plugin's lines name it.
	std::string game_address(const SceneResult& a_result, const std::string& a_key)
	{
		const auto address = std::stoull(a_result.said_once(a_key), nullptr, 16);
		const auto base = std::stoull(a_result.said_once("game.base"), nullptr, 16);
		return fmt::format("SkyrimSE.exe+0x{:X}", address - base);
	}

	// The scene's "e8 01 02 03 04" as the plugin's lines give bytes.
	std::string upper(std::string a_text)
	{
		for (auto& c : a_text) {
			c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
		}
		return a_text;
	}

	// Where the call the scene found at a place before the plugin came leads, as the plugin's lines name it.
	std::string call_target(const SceneResult& a_result, const std::string& a_place)
	{
		const auto before = a_result.said_once(a_place + ".before"); // "e8 01 02 03 04"
		std::uint32_t rel32 = 0;
		for (int i = 4; i >= 1; --i) {
			rel32 = rel32 << 8 | static_cast<std::uint32_t>(std::stoul(before.substr(i * 3, 2), nullptr, 16));
		}
		const auto site = std::stoull(a_result.said_once(a_place + ".address"), nullptr, 16);
		const auto target =
		    site + 5 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(rel32)));
		const auto base = std::stoull(a_result.said_once("game.base"), nullptr, 16);
		return fmt::format("SkyrimSE.exe+0x{:X}", target - base);
	}

	std::string not_expected_call(int a_patch, std::string_view a_what, const std::string& a_address,
	                              const std::string& a_found)
	{
		return fmt::format("[error] patch {} ({}) at {} was not written: the game's code there is not the expected "
		                   "call (found {}); this game version's code differs from what the plugin was made for",
		                   a_patch, a_what, a_address, a_found);
	}

	// A session in a game folder of its own, installed and not driven; the folder lasts while its log is read.
	struct InstalledSession
	{
		InstalledSession(Session a_session, const std::string& a_folder) : folder{a_folder}
		{
			a_session.folder = folder.name();
			a_session.drive = false;
			result = run_session(a_session);
		}

		UniqueGameFolder folder;
		SceneResult result;
	};

	std::vector<std::string> concat(std::vector<std::string> a_head, const std::vector<std::string>& a_tail)
	{
		a_head.insert(a_head.end(), a_tail.begin(), a_tail.end());
		return a_head;
	}
} // namespace

TEST(Installation, PatchesEachSiteAndGivesEveryPageItsProtectionBack)
{
	struct Case
	{
		const char* what;
		Session session;
	};
	// Code pages are execute-read, the class table's page is read-only, as in the game's image.
	const Case cases[] = {
	    {"generated", {.variant = "se-1.5.97.0"}},
	    {"VR offsets", {.variant = "vr-1.4.15.0"}},
	};
	const tcmwd::game::LogFolderLock lock{"Skyrim VR"};
	for (auto c : cases) {
		SCOPED_TRACE(c.what);
		const InstalledSession installed{c.session, fmt::format("install {}", c.what)};
		const auto& result = installed.result;
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("loaded"), "true");
		for (const auto* patch : {"annotations", "call_a", "call_b"}) {
			SCOPED_TRACE(patch);
			EXPECT_EQ(result.said_once(fmt::format("{}.opcode", patch)), "e8");
			EXPECT_EQ(result.said_once(fmt::format("{}.stub", patch)), "ff 25 00 00 00 00");
			EXPECT_EQ(result.said_once(fmt::format("{}.destination", patch)), "plugin code");
			EXPECT_EQ(result.said_once(fmt::format("{}.block", patch)), "own block");
			EXPECT_EQ(result.said_once(fmt::format("{}.protection", patch)), execute_read);
		}
		EXPECT_EQ(result.said_once("destinations.distinct"), "yes");
		EXPECT_EQ(result.said_once("nops"), "90 90 90 90 90");
		EXPECT_EQ(result.said_once("nops.protection"), execute_read);
		EXPECT_EQ(result.said_once("activate_entry"), "plugin code");
		EXPECT_EQ(result.said_once("class_table.protection"), read_only);
		const auto log =
		    c.session.variant.starts_with("vr") ? tcmwd::game::log_file("Skyrim VR") : installed.folder.log_file();
		EXPECT_EQ(messages(log), (std::vector<std::string>{version_line, hooking_line, success_line}));
	}
	std::error_code ignored;
	std::filesystem::remove(tcmwd::game::log_file("Skyrim VR"), ignored);
}

TEST(Installation, TakesOneBlockFromTheHostsPoolForEachCall)
{
	const UniqueGameFolder folder{"install pool"};
	const auto result =
	    run_session({.variant = "ae-1.6.640.0", .folder = folder.name(), .hostPool = true, .drive = false});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_TRUE(
	    result.said_once("calls").ends_with(",getter:0x18,branch-pool:42:14,branch-pool:42:14,branch-pool:42:14"))
	    << result.said_once("calls");
	EXPECT_EQ(result.said_once("annotations.block"), "host pool +0");
	EXPECT_EQ(result.said_once("call_a.block"), "host pool +14");
	EXPECT_EQ(result.said_once("call_b.block"), "host pool +28");
	EXPECT_EQ(messages(folder.log_file()), (std::vector<std::string>{version_line, hooking_line, success_line}));
}

// A write whose protection cannot be raised is reported with its patch and address, and the
// installation does not claim success; the engine keeps running its own code at that place.
TEST(Installation, WriteThatCannotTakePlaceIsReportedAndNoSuccessClaimed)
{
	const auto not_written = [](int a_patch, std::string_view a_what, const std::string& a_address) {
		return fmt::format("[error] patch {} ({}) at {} was not written: its page protection could not be raised",
		                   a_patch, a_what, a_address);
	};

	{
		SCOPED_TRACE("call B's function lies in a read-only view");
		const UniqueGameFolder folder{"install unwritable call"};
		// The view lies past the image, out of reach of a block of the trampoline's own.
		const auto result =
		    run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .hostPool = true, .unwritable = "call-b"});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("call_b.site"), "unchanged");
		EXPECT_EQ(result.said_once("call_b.protection"), "0x20 -> 0x20");
		EXPECT_EQ(result.said_once("call_a.destination"), "plugin code");
		// The engine's call still reaches its own target, and no fix-up follows it.
		EXPECT_EQ(result.said_once("call_b.engine_calls"), "0x1");
		EXPECT_EQ(result.said_once("call_b.engine_args"), "passed on");
		EXPECT_EQ(result.said_once("call_b.triggers"), "0 2");
		const auto call_b = not_written(3, "call to HookedCallB", loose_address(result, "call_b.address"));
		const auto fixup = tcmwd::game::fixup_lines();
		auto expected = concat({version_line, hooking_line, call_b, "[error] 1 of 5 patches were not written"}, fixup);
		expected = concat(expected, tcmwd::game::activation_lines(true));
		EXPECT_EQ(messages(folder.log_file()), expected);
	}
	{
		SCOPED_TRACE("the class table lies in a read-only view");
		const UniqueGameFolder folder{"install unwritable table"};
		const auto result =
		    run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .unwritable = "class-table"});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("activate_entry"), "engine Activate");
		EXPECT_EQ(result.said_once("class_table.protection"), "0x2 -> 0x2");
		// Activate goes straight to the engine's, which runs function A and so the fix-up.
		EXPECT_EQ(result.said_once("activate.engine_calls"), "0x1");
		EXPECT_EQ(result.said_once("activate.call_a.engine_calls"), "0x2");
		const auto entry = not_written(5, "Activate entry", loose_address(result, "activate_entry.address"));
		const auto fixup = tcmwd::game::fixup_lines();
		auto expected = concat({version_line, hooking_line, entry, "[error] 1 of 5 patches were not written"}, fixup);
		expected = concat(expected, fixup);
		expected = concat(expected, fixup);
		EXPECT_EQ(messages(folder.log_file()), expected);
	}
}

// The library may map an id to offset 0: no place in the game, so nothing is written there.
TEST(Installation, EngineLocationAtAddressZeroIsNotWrittenAndReported)
{
	constexpr auto at_zero = [](int a_patch, std::string_view a_what) {
		return fmt::format("[error] patch {} ({}) was not written: its engine location resolves to address 0", a_patch,
		                   a_what);
	};
	struct Case
	{
		std::uint64_t id;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
	    {62391, {at_zero(1, "call to AnnotationsToTriggers"), "[error] 1 of 5 patches were not written"}},
	    // The no-operations lie in the function of call A.
	    {62112,
	     {at_zero(2, "call to HookedCallA"), at_zero(4, "no-operations"), "[error] 2 of 5 patches were not written"}},
	    {62114, {at_zero(3, "call to HookedCallB"), "[error] 1 of 5 patches were not written"}},
	    {281992, {at_zero(5, "Activate entry"), "[error] 1 of 5 patches were not written"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.id);
		const UniqueGameFolder folder{fmt::format("install zero {}", c.id)};
		const auto result =
		    run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .zeroIds = {c.id}, .drive = false});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("loaded"), "true");
		EXPECT_EQ(messages(folder.log_file()), concat({version_line, hooking_line}, c.errors));
	}
}

// The previous target is what the call reached when the plugin came, even when another component
// had redirected it: the hook calls that component, which calls the engine in turn.
TEST(Installation, CallRedirectedBeforeThePluginCameStaysInTheChain)
{
	const UniqueGameFolder folder{"install redirected"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .redirectedCallA = true});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("call_a.destination"), "plugin code");
	// Once by itself, once from the engine's Activate.
	EXPECT_EQ(result.said_once("other_component.calls"), "0x2");
	EXPECT_EQ(result.said_once("activate.call_a.engine_calls"), "0x2");
	EXPECT_EQ(result.said_once("call_a.engine_args"), "passed on");
	EXPECT_EQ(messages(folder.log_file()), concat({version_line}, tcmwd::game::driven_lines()));
}

// Code that is not what the plugin was made for is left as it is, said in one line each, and every
// other patch is still written.
TEST(Installation, CodeThatIsNotTheExpectedCallIsLeftAlone)
{
	struct Case
	{
		const char* what;
		Session session;
		std::vector<std::string> (*errors)(const SceneResult&);
		std::vector<const char*> unchanged; // call sites the plugin left as they were
		std::vector<const char*> written;
	};
	const Case cases[] = {
	    {"call B moved a few bytes on",
	     {.variant = "se-1.5.97.0", .movedCall = "call_b"},
	     [](const SceneResult& r) {
		     return std::vector<std::string>{
		         not_expected_call(3, "call to HookedCallB", game_address(r, "call_b.address"), "0F 1F 44 00 00"),
		         "[error] 1 of 5 patches were not written"};
	     },
	     {"call_b"},
	     {"annotations", "call_a"}},
	    // The no-operations lie in call A's function, which is not what the plugin was made for either.
	    {"call A moved a few bytes on",
	     {.variant = "se-1.5.97.0", .movedCall = "call_a"},
	     [](const SceneResult& r) {
		     return std::vector<std::string>{
		         not_expected_call(2, "call to HookedCallA", game_address(r, "call_a.address"), "0F 1F 44 00 00"),
		         fmt::format("[error] patch 4 (no-operations) at {} was not written: it lies in the function of patch "
		                     "2, which is not written either",
		                     game_address(r, "nops.address")),
		         "[error] 2 of 5 patches were not written"};
	     },
	     {"call_a"},
	     {"annotations", "call_b"}},
	    {"the annotations call leads to data",
	     {.variant = "se-1.5.97.0", .dataTarget = "annotations"},
	     [](const SceneResult& r) {
		     return std::vector<std::string>{
		         fmt::format("[error] patch 1 (call to AnnotationsToTriggers) at {} was not written: the call there "
		                     "leads to {}, memory that holds no code; this game version's code differs from what the "
		                     "plugin was made for",
		                     game_address(r, "annotations.address"), call_target(r, "annotations")),
		         "[error] 1 of 5 patches were not written"};
	     },
	     {"annotations"},
	     {"call_a", "call_b"}},
	    {"an empty Activate entry",
	     {.variant = "se-1.5.97.0", .emptyActivateEntry = true},
	     [](const SceneResult& r) {
		     return std::vector<std::string>{
		         fmt::format("[error] patch 5 (Activate entry) at {} was not written: the entry is empty; this game "
		                     "version's class table differs from what the plugin was made for",
		                     game_address(r, "activate_entry.address")),
		         "[error] 1 of 5 patches were not written"};
	     },
	     {},
	     {"annotations", "call_a", "call_b"}},
	};
	for (auto c : cases) {
		SCOPED_TRACE(c.what);
		const InstalledSession installed{c.session, fmt::format("install {}", c.what)};
		const auto& result = installed.result;
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("loaded"), "true");
		for (const auto* site : c.unchanged) {
			EXPECT_EQ(result.said_once(fmt::format("{}.site", site)), "unchanged") << site;
		}
		for (const auto* site : c.written) {
			EXPECT_EQ(result.said_once(fmt::format("{}.destination", site)), "plugin code") << site;
		}
		const bool emptyEntry = c.session.emptyActivateEntry;
		EXPECT_EQ(result.said_once("activate_entry"), emptyEntry ? "0x0" : "plugin code");
		const bool nopsWritten = c.session.movedCall != "call_a";
		EXPECT_EQ(result.said_once("nops"), nopsWritten ? "90 90 90 90 90" : "bb 4f 4f 4f 4f");
		EXPECT_EQ(messages(installed.folder.log_file()), concat({version_line, hooking_line}, c.errors(result)));
	}
}

// The engine keeps running its own code where the plugin left it alone.
TEST(Installation, MovedCallStillRunsTheEnginesOwnTarget)
{
	const UniqueGameFolder folder{"install moved driven"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .movedCall = "call_b"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("call_b.site"), "unchanged");
	EXPECT_EQ(result.said_once("call_b.returned"), "0x4f4f4f4f");
	EXPECT_EQ(result.said_once("call_b.engine_calls"), "0x1");
	EXPECT_EQ(result.said_once("call_b.engine_args"), "passed on");
	EXPECT_EQ(result.said_once("call_b.engine_caller"), "game code");
	EXPECT_EQ(result.said_once("call_b.triggers"), "0 2");
	EXPECT_EQ(result.said_once("call_a.triggers"), "1 3");
	const auto error =
	    not_expected_call(3, "call to HookedCallB", game_address(result, "call_b.address"), "0F 1F 44 00 00");
	auto expected = concat({version_line, hooking_line, error, "[error] 1 of 5 patches were not written"},
	                       tcmwd::game::fixup_lines());
	EXPECT_EQ(messages(folder.log_file()), concat(expected, tcmwd::game::activation_lines(true)));
}

// A packed executable's code section may be execute-writecopy: that is code, and it is patched;
// each page gets that protection back.
TEST(Installation, ExecuteWriteCopyCodeIsPatchedAndKeepsItsProtection)
{
	constexpr const char* write_copy = "0x80 -> 0x80";
	const UniqueGameFolder folder{"install writecopy"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .writeCopyCode = true});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	for (const auto* patch : {"annotations", "call_a", "call_b"}) {
		SCOPED_TRACE(patch);
		EXPECT_EQ(result.said_once(fmt::format("{}.destination", patch)), "plugin code");
		EXPECT_EQ(result.said_once(fmt::format("{}.protection", patch)), write_copy);
	}
	EXPECT_EQ(result.said_once("nops"), "90 90 90 90 90");
	EXPECT_EQ(result.said_once("nops.protection"), write_copy);
	EXPECT_EQ(result.said_once("call_a.triggers"), "1 3");
	EXPECT_EQ(messages(folder.log_file()), concat({version_line}, tcmwd::game::driven_lines()));
}

// OtherPlugin.dll, loaded before the plugin, redirects call A through a stub of its own: the plugin
// names it, and the chain runs engine function, the plugin's hook, the other plugin's, the engine's target.
TEST(Installation, OtherPluginsCallIsCalledInTurn)
{
	const UniqueGameFolder folder{"install other call"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .otherCalls = {"call_a"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("call_a.destination"), "plugin code");
	// Once by itself, once from the engine's Activate; each time called by the plugin's hook, and
	// calling the engine's target in turn, before the plugin's fix-up.
	EXPECT_EQ(result.said_once("other.call_a.calls"), "0x2");
	EXPECT_EQ(result.said_once("other.call_a.caller"), "plugin code");
	EXPECT_EQ(result.said_once("call_a.engine_calls"), "0x1");
	EXPECT_EQ(result.said_once("call_a.engine_caller"), "other plugin code");
	EXPECT_EQ(result.said_once("call_a.engine_args"), "passed on");
	EXPECT_EQ(result.said_once("call_a.engine_stack"), "aligned");
	EXPECT_EQ(result.said_once("call_a.triggers"), "1 3");
	EXPECT_EQ(result.said_once("activate.call_a.engine_calls"), "0x2");
	const auto chained = fmt::format("[info] patch 2: the call at {} already leads to {}; HookedCallA calls it in turn",
	                                 game_address(result, "call_a.address"), result.said_once("other.call_a.hook"));
	EXPECT_EQ(messages(folder.log_file()),
	          concat({version_line, hooking_line, chained, success_line}, tcmwd::game::iteration_lines()));
}

// A jump where call B was: the place is the other plugin's; the plugin leaves it and names it, and
// the engine still works through that plugin's jump.
TEST(Installation, OtherPluginsJumpKeepsThePlace)
{
	const UniqueGameFolder folder{"install other jump"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .otherJumps = {"call_b"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_TRUE(result.said_once("call_b.before").starts_with("e9 ")) << result.said_once("call_b.before");
	EXPECT_EQ(result.said_once("call_b.site"), "unchanged");
	EXPECT_EQ(result.said_once("call_a.destination"), "plugin code");
	EXPECT_EQ(result.said_once("annotations.destination"), "plugin code");
	EXPECT_EQ(result.said_once("other.call_b.calls"), "0x1");
	EXPECT_EQ(result.said_once("call_b.returned"), "0x4f4f4f4f");
	EXPECT_EQ(result.said_once("call_b.engine_calls"), "0x1");
	EXPECT_EQ(result.said_once("call_b.engine_caller"), "other plugin code");
	EXPECT_EQ(result.said_once("call_b.engine_args"), "passed on");
	EXPECT_EQ(result.said_once("call_b.engine_stack"), "aligned");
	EXPECT_EQ(result.said_once("call_b.triggers"), "0 2");
	const auto held = fmt::format("[error] patch 3 (call to HookedCallB) at {} was not written: {} already holds it "
	                              "with a jump; the two plugins cannot share it",
	                              game_address(result, "call_b.address"), result.said_once("other.call_b.thunk"));
	auto expected = concat({version_line, hooking_line, held, "[error] 1 of 5 patches were not written"},
	                       tcmwd::game::fixup_lines());
	EXPECT_EQ(messages(folder.log_file()), concat(expected, tcmwd::game::activation_lines(true)));
}

// Patch 1 and the no-operations replace what was there: written, and the warnings name whose hook
// no longer runs.
TEST(Installation, OtherPluginsHooksThatThePatchesReplaceAreNamed)
{
	const UniqueGameFolder folder{"install other replaced"};
	const auto result =
	    run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .otherCalls = {"annotations", "nops"}});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("annotations.destination"), "plugin code");
	EXPECT_EQ(result.said_once("nops"), "90 90 90 90 90");
	EXPECT_EQ(result.said_once("other.annotations.calls"), "0x0");
	EXPECT_EQ(result.said_once("other.nops.calls"), "0x0");
	EXPECT_EQ(result.said_once("annotations.engine_calls"), "0x0");
	EXPECT_EQ(result.said_once("binding.triggers"), "0.5:10:heavy");
	const auto replaced = [&](int a_patch, const char* a_place) {
		return fmt::format("[warning] patch {}: the call at {} led to {}; that plugin's hook there no longer runs",
		                   a_patch, game_address(result, fmt::format("{}.address", a_place)),
		                   result.said_once(fmt::format("other.{}.hook", a_place)));
	};
	EXPECT_EQ(messages(folder.log_file()),
	          concat({version_line, hooking_line, replaced(1, "annotations"), replaced(4, "nops"), success_line},
	                 tcmwd::game::iteration_lines()));
}

// OtherPlugin.dll holds the no-operation site with a jump of more than five bytes, which five
// no-operations would cut in two. The plugin leaves that jump whole and says so; the other four
// patches go in, and function A still runs through the jump, whose thunk runs the bytes it covers
// and comes back, on to the plugin's call.
TEST(Installation, OtherPluginsLongJumpAtTheNoOperationSiteIsLeftWhole)
{
	struct Case
	{
		const char* what;
		int form;
		std::size_t length; // the jump's own bytes, as the error line shows them
		const char* lead;
	};
	const Case cases[] = {
	    {"FF 25 with its address right behind", 6, 6, "ff 25 00 00 00 00 "},
	    {"mov rax, jmp rax", 12, 12, "48 b8 "},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const UniqueGameFolder folder{fmt::format("install other long jump {}", c.form)};
		const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .otherLongJump = c.form});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		const auto before = result.said_once("nops.before");
		EXPECT_TRUE(before.starts_with(c.lead)) << before;
		EXPECT_EQ(result.said_once("nops.span"), "unchanged");
		for (const auto* patch : {"annotations", "call_a", "call_b"}) {
			EXPECT_EQ(result.said_once(fmt::format("{}.destination", patch)), "plugin code") << patch;
		}
		EXPECT_EQ(result.said_once("activate_entry"), "plugin code");
		// Once by itself, once from the engine's Activate: each time through the jump, whose thunk ran
		// the mov ebx it covers, and on to the plugin's hook and its fix-up.
		EXPECT_EQ(result.said_once("other.nops.calls"), "0x2");
		EXPECT_EQ(result.said_once("call_a.returned"), "0x4f4f4f4f");
		EXPECT_EQ(result.said_once("call_a.engine_args"), "passed on");
		EXPECT_EQ(result.said_once("call_a.triggers"), "1 3");
		EXPECT_EQ(result.said_once("activate.call_a.engine_calls"), "0x2");
		const auto held =
		    fmt::format("[error] patch 4 (no-operations) at {} was not written: {} holds it with a jump of more than "
		                "five bytes (found {}); the no-operations would cut it in two",
		                game_address(result, "nops.address"), loose_address(result, "other.nops.thunk"),
		                upper(before.substr(0, c.length * 3 - 1)));
		EXPECT_EQ(messages(folder.log_file()),
		          concat({version_line, hooking_line, held, "[error] 1 of 5 patches were not written"},
		                 tcmwd::game::iteration_lines()));
	}
}
