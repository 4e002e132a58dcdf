/*
 * Loads the plugin against a host that records its calls, then checks the outcome, the log file,
 * the console lines and the message box. The plugin_load scene prepares the game folder name and
 * the host, calls the load entry point and says what came of it. Each test puts an address library
 * into a scratch folder, starts the scene there through load_in, and compares what was said and
 * logged. The Skyrim VR and fallback folders are shared between runs, so the tests that use them
 * take a lock first.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include <fmt/format.h>

#include "GameFolder.h"
#include "Host.h"
#include "ImportSlot.h"
#include "LogReader.h"
#include "Scene.h"
#include "TestData.h"

using tcmwd::game::Host;
using tcmwd::game::PluginLibrary;
using tcmwd::game::run;
using tcmwd::game::say;
using tcmwd::game::UniqueGameFolder;

namespace
{
	// Stands in for the message box: says what it was given at once, as the process ends right after.
	int WINAPI RecordMessageBox(HWND a_owner, LPCWSTR a_text, LPCWSTR a_caption, UINT a_type)
	{
		say("box.owner", reinterpret_cast<std::uintptr_t>(a_owner));
		say("box.body", a_text ? tcmwd::game::narrow(a_text) : "(null)");
		say("box.caption", a_caption ? tcmwd::game::narrow(a_caption) : "(null)");
		say("box.type", a_type);
		// The value MessageBoxW gives when OK is pressed, so the caller goes on as after a real
		// box, with nobody needed to press it.
		return IDOK;
	}
} // namespace

// The host loads the plugin: [--folder TEXT | --null-folder] [--offer NAME] [--query RUNTIME]
// [--thread] [--null-record] [--record-message-box]
TCMWD_SCENE(plugin_load)
{
	using tcmwd::game::arg_value;
	using tcmwd::game::has_arg;

	// The name is placed before the library is loaded, so it is there whenever the plugin looks.
	// An empty --folder still counts as given and places an empty text, which is a different case
	// from the null that --null-folder places.
	if (const auto folder = arg_value(args, L"--folder")) {
		tcmwd::game::place_game_folder(tcmwd::game::narrow(*folder));
	} else if (has_arg(args, L"--null-folder")) {
		tcmwd::game::place_game_folder(std::nullopt);
	}

	const PluginLibrary plugin;
	if (!plugin.module()) {
		say("error", "the plugin did not load");
		return 3;
	}
	// The swap needs the mapped module, whose import slots the loader has filled by now, and must
	// come before the load call that may show the box.
	if (has_arg(args, L"--record-message-box")) {
		tcmwd::game::replace_import(plugin.module(), "user32.dll", "MessageBoxW",
		                            reinterpret_cast<void*>(&RecordMessageBox));
	}
	const Host host{tcmwd::game::named_offer(arg_value(args, L"--offer").value_or(L"all"))};
	// The optional query runs first on the same library and host, as a game that asks before
	// loading would do. A version that does not parse becomes a default one instead of stopping
	// the scene.
	if (const auto runtime = arg_value(args, L"--query")) {
		const auto record = host.query_record(REL::parse_product_version(*runtime).value_or(REL::Version{}), false);
		SKSE::PluginInfo info{};
		say("accepted", plugin.query(&record, &info) ? "true" : "false");
	}

	const auto* record = has_arg(args, L"--null-record") ? nullptr : host.load_record();
	bool loaded = false;
	DWORD thread = 0;
	// The thread number is said before the load, since a fatal report ends the process inside
	// plugin.load and nothing after it would run.
	const auto load = [&] {
		thread = ::GetCurrentThreadId();
		say("thread", std::to_string(thread));
		loaded = plugin.load(record);
	};
	// The join must come before loaded is read below: the lambda writes that local from the other
	// thread. The main thread's number is said as well, so that a test can tell the two apart.
	if (has_arg(args, L"--thread")) {
		std::thread loader{load};
		loader.join();
		say("main_thread", std::to_string(::GetCurrentThreadId()));
	} else {
		load();
	}
	// Said only when the load call has returned, whatever its answer. The null record tests rely
	// on this line being absent to show that the process ended inside the call.
	say("loaded", loaded ? "true" : "false");
	say("calls", host.calls_text());
	return 0;
}

namespace
{
	const std::string version_line = "[info] " + tcmwd::game::version_message();
	// Compared as one text, so the order and the repeats count, not just which calls were made.
	// Everything before the first branch-pool entry is also the expectation for a run in which no
	// patch is written.
	constexpr const char* full_calls = "handle,release,lookup:1,lookup:2,lookup:3,lookup:4,lookup:7,lookup:5,"
	                                   "dispatcher:0,dispatcher:1,dispatcher:2,dispatcher:3,dispatcher:4,lookup:6,"
	                                   "getter:0x08,getter:0x10,getter:0x18,"
	                                   "branch-pool:42:14,branch-pool:42:14,branch-pool:42:14";
	constexpr const char* hooking_line = "[info] Hooking...";
	constexpr const char* success_line = "[info] ...success";

	// "SKSE/API.cpp(87)": the source file (below src) and line of the one fatal report of a_message
	// (as the call names it), found in the sources the plugin was built from.
	std::string where_reported(std::string_view a_message)
	{
		// The build gives a path of the build machine; wine reaches it through the Z: drive.
		std::string source{TCMWD_SOURCE_DIR};
		if (source.starts_with('/')) {
			source = "Z:" + source;
		}
		const auto root = std::filesystem::path{source} / "src";
		// The call is searched as plain text within single lines, such as
		// "report_fatal(messages::null_load_interface)". A call broken over two lines, or with a
		// space inside the parentheses, would not be found.
		const auto call = fmt::format("report_fatal({})", a_message);
		std::vector<std::string> found;
		for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
			if (entry.path().extension() != ".cpp") {
				continue;
			}
			const auto text = tcmwd::test::read_text(entry.path());
			std::size_t number = 1;
			for (std::size_t at = 0; at < text.size(); ++number) {
				const auto end = std::min(text.find('\n', at), text.size());
				if (text.substr(at, end - at).find(call) != std::string::npos) {
					// The generic form gives forward slashes on Windows as well, so the text can
					// match the path in the report.
					const auto file = entry.path().lexically_relative(root).generic_string();
					found.push_back(fmt::format("{}({})", file, number));
				}
				at = end + 1;
			}
		}
		// No match or several leave no single place to expect, so the test stops with an exception
		// instead of comparing against a guess.
		if (found.size() != 1) {
			throw std::runtime_error(fmt::format("{} sources report \"{}\"", found.size(), a_message));
		}
		return found.front();
	}

	// Keeps the scene name and the environment the same for all load tests, so that they differ
	// only in variant, folder and arguments.
	tcmwd::game::SceneResult load_in(const std::string& a_variant, const std::filesystem::path& a_dir,
	                                 std::vector<std::wstring> a_args)
	{
		return run({.scene = "plugin_load",
		            .variant = a_variant,
		            .workdir = a_dir,
		            .args = std::move(a_args),
		            .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	}

	// Every line of the file in the log's form, ended by CR LF, written by the given thread.
	void expect_lines_of_thread(const std::filesystem::path& a_file, const std::string& a_thread)
	{
		std::string error;
		const auto lines = tcmwd::game::crlf_lines(tcmwd::test::read_text(a_file), error);
		EXPECT_EQ(error, "");
		// A failed ASSERT leaves this helper but not the test that called it; the checks after the
		// call still run. The check itself matters because the loop below would pass on an empty
		// file.
		ASSERT_FALSE(lines.empty());
		for (const auto& line : lines) {
			const auto parsed = tcmwd::game::parse_log_line(line);
			ASSERT_TRUE(parsed) << line;
			EXPECT_EQ(parsed->thread, a_thread) << line;
		}
	}

	// A malformed log marks the test as failed but still returns what was read, so the caller's
	// comparison shows the content too.
	std::vector<std::string> messages(const std::filesystem::path& a_file)
	{
		std::string error;
		auto result = tcmwd::game::log_messages(a_file, error);
		EXPECT_EQ(error, "");
		return result;
	}
} // namespace

TEST(PluginLoad, VersionLineIsTheFirstLineOfTheLogInTheGamesOwnFolder)
{
	const UniqueGameFolder folder{"version line"};
	const auto dir = tcmwd::game::scratch_dir("load-se");
	tcmwd::game::write_game_library(dir, "se-1.5.97.0");

	const auto result = load_in("se-1.5.97.0", dir, {L"--folder", tcmwd::game::widen(folder.name())});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("loaded"), "true");
	EXPECT_EQ(result.said_once("calls"), full_calls);
	// The whole list is compared, so an extra line anywhere fails as surely as a missing one or a
	// wrong order.
	EXPECT_EQ(messages(folder.log_file()), (std::vector<std::string>{version_line, hooking_line, success_line}));
	expect_lines_of_thread(folder.log_file(), result.said_once("thread"));
	EXPECT_EQ(result.logged("info"), std::vector<std::string>{}) << "the version line goes to the file only";
}

TEST(PluginLoad, LinesCarryTheNumberOfTheThreadThatWroteThem)
{
	const UniqueGameFolder folder{"thread"};
	const auto dir = tcmwd::game::scratch_dir("load-thread");
	tcmwd::game::write_game_library(dir, "ae-1.6.640.0");

	const auto result = load_in(
	    "ae-1.6.640.0", dir, {L"--folder", tcmwd::game::widen(folder.name()), L"--thread", L"--offer", L"scaleform-3"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("loaded"), "true");
	// If both numbers were equal, the check of the log lines below could not tell the loading
	// thread from the main one, so the test stops here.
	ASSERT_NE(result.said_once("thread"), result.said_once("main_thread"));
	EXPECT_EQ(messages(folder.log_file()),
	          (std::vector<std::string>{version_line, "[warning] interface definition is out of date", hooking_line,
	                                    success_line}));
	expect_lines_of_thread(folder.log_file(), result.said_once("thread"));
}

// Expects the same calls and log lines as the first test, which loads without a query: the query
// must add nothing to either.
TEST(PluginLoad, AfterAQueryBehavesAsWithout)
{
	const UniqueGameFolder folder{"after query"};
	const auto dir = tcmwd::game::scratch_dir("load-after-query");
	tcmwd::game::write_game_library(dir, "se-1.5.97.0");

	const auto result =
	    load_in("se-1.5.97.0", dir, {L"--folder", tcmwd::game::widen(folder.name()), L"--query", L"1.5.97.0"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("accepted"), "true");
	EXPECT_EQ(result.said_once("loaded"), "true");
	EXPECT_EQ(result.said_once("calls"), full_calls);
	EXPECT_EQ(messages(folder.log_file()), (std::vector<std::string>{version_line, hooking_line, success_line}));
}

TEST(PluginLoad, SecondRunEmptiesTheLogFirst)
{
	const UniqueGameFolder folder{"truncation"};
	const auto dir = tcmwd::game::scratch_dir("load-twice");
	tcmwd::game::write_game_library(dir, "se-1.5.97.0");
	const auto name = tcmwd::game::widen(folder.name());

	// The scaleform-3 offer adds the out of date warning, which makes this log four lines long,
	// one more than the next run writes.
	const auto first = load_in("se-1.5.97.0", dir, {L"--folder", name, L"--offer", L"scaleform-3"});
	ASSERT_EQ(first.exit_code, 0u) << first.output;
	ASSERT_EQ(messages(folder.log_file()).size(), 4u);

	const auto second = load_in("se-1.5.97.0", dir, {L"--folder", name});
	ASSERT_EQ(second.exit_code, 0u) << second.output;
	// Three lines after a run that left four. Appending would give seven, and writing over the old
	// text without emptying the file would leave a piece of the first log at the end.
	EXPECT_EQ(messages(folder.log_file()), (std::vector<std::string>{version_line, hooking_line, success_line}));
	expect_lines_of_thread(folder.log_file(), second.said_once("thread"));
}

TEST(PluginLoad, NullLoadRecordEndsTheGameAfterTheVersionLine)
{
	const UniqueGameFolder folder{"null record"};
	const auto dir = tcmwd::game::scratch_dir("load-null");
	tcmwd::game::write_game_library(dir, "se-1.5.97.0");

	const auto result = load_in("se-1.5.97.0", dir, {L"--folder", tcmwd::game::widen(folder.name()), L"--null-record"});
	// Exit code 1 is the expected end here, so the usual check for 0 does not apply.
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	EXPECT_TRUE(result.said("loaded").empty()) << "nothing runs after the report";
	EXPECT_EQ(messages(folder.log_file()), (std::vector<std::string>{version_line, "[critical] interface is null"}));
}

// The box is all a player sees of a fatal report: its body is the short "file(line): message",
// its caption the plugin's file name, no owner window and a plain OK box, shown once.
TEST(PluginLoad, NullLoadRecordShowsTheShortReportInTheBox)
{
	const UniqueGameFolder folder{"null record box"};
	const auto dir = tcmwd::game::scratch_dir("load-null-box");
	tcmwd::game::write_game_library(dir, "se-1.5.97.0");

	const auto result =
	    load_in("se-1.5.97.0", dir,
	            {L"--folder", tcmwd::game::widen(folder.name()), L"--null-record", L"--record-message-box"});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	// The file and line come from the sources at test time, so the expectation follows the report
	// when code above it moves. Only the message text is fixed here.
	const auto body = where_reported("messages::null_load_interface") + ": interface is null";
	// Comparing with a list of one also shows that the box came up a single time; a second box
	// would add a second entry.
	EXPECT_EQ(result.said("box.body"), std::vector<std::string>{body});
	EXPECT_EQ(result.said("box.caption"), std::vector<std::string>{PluginLibrary::path().filename().string()});
	// Pointers and numbers are said in hexadecimal, so a null owner reads 0x0.
	EXPECT_EQ(result.said("box.owner"), std::vector<std::string>{"0x0"});
	EXPECT_EQ(result.said("box.type"), std::vector<std::string>{"0x0"}) << "MB_OK";
	EXPECT_TRUE(result.said("loaded").empty()) << "nothing runs after the report";
	EXPECT_EQ(messages(folder.log_file()), (std::vector<std::string>{version_line, "[critical] interface is null"}));
}

// The VR folder is the same for every run, so every VR log check runs here, one after the other.
TEST(PluginLoad, UnderVrTheLogLiesInSkyrimVr)
{
	// Taken before the first run and held until the log has been removed, as both runs and the
	// checks between them use the same file.
	const tcmwd::game::LogFolderLock lock{"Skyrim VR"};
	const auto file = tcmwd::game::log_file("Skyrim VR");
	const auto dir = tcmwd::game::scratch_dir("load-vr");
	tcmwd::game::write_game_library(dir, "vr-1.4.15.0");

	const auto first = load_in("vr-1.4.15.0", dir, {L"--thread", L"--offer", L"scaleform-3"});
	ASSERT_EQ(first.exit_code, 0u) << first.output;
	EXPECT_EQ(first.said_once("loaded"), "true");
	EXPECT_EQ(first.said_once("calls"), full_calls);
	EXPECT_EQ(messages(file), (std::vector<std::string>{version_line, "[warning] interface definition is out of date",
	                                                    hooking_line, success_line}));
	expect_lines_of_thread(file, first.said_once("thread"));

	// Runs without the older offer, so three lines must replace the four of the first run. This
	// checks the emptying of the log for VR as well.
	const auto second = load_in("vr-1.4.15.0", dir, {});
	ASSERT_EQ(second.exit_code, 0u) << second.output;
	EXPECT_EQ(messages(file), (std::vector<std::string>{version_line, hooking_line, success_line}));
	expect_lines_of_thread(file, second.said_once("thread"));
	// With an error code, remove does not throw, so a log that cannot be deleted does not fail the
	// test.
	std::error_code ignored;
	std::filesystem::remove(file, ignored);
}

// The fallback folder is the same for every run, so every fallback case runs here in turn.
TEST(PluginLoad, MissingGameFolderNameFallsBackToSkyrimSpecialEdition)
{
	const tcmwd::game::LogFolderLock lock{"Skyrim Special Edition"};
	const auto file = tcmwd::game::log_file("Skyrim Special Edition");
	// One way for the folder name to be unavailable. The ids in omit are left out of the written
	// address library, args go to the scene, and problem is the reason expected in parentheses in
	// the warning.
	struct Case
	{
		const char* variant;
		std::vector<std::uint64_t> omit;
		std::vector<std::wstring> args;
		const char* problem;
	};
	// Covers a missing id, a null text and an empty text. The id in the reason depends on the
	// variant: 380738 for ae and 508778 for se.
	const Case cases[] = {
	    {"ae-1.6.640.0", {Hooks::ids::log_folder_name.ae}, {}, "address library id 380738 is missing"},
	    {"ae-1.6.640.0", {}, {L"--null-folder"}, "address library id 380738 holds no text"},
	    {"se-1.5.97.0", {}, {L"--folder", L""}, "address library id 508778 holds an empty text"},
	    {"se-1.5.97.0", {Hooks::ids::log_folder_name.se}, {}, "address library id 508778 is missing"},
	};
	// The cases share one log file, yet each compares the full list, which works because every run
	// empties the file first.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.problem);
		const auto dir = tcmwd::game::scratch_dir("load-fallback");
		tcmwd::game::write_game_library(dir, c.variant, c.omit);
		const auto result = load_in(c.variant, dir, c.args);
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("loaded"), "true");
		EXPECT_EQ(result.said_once("calls"), full_calls);
		const auto warning = fmt::format(
		    "[warning] game folder name not found ({}); using the fallback \"Skyrim Special Edition\"", c.problem);
		EXPECT_EQ(messages(file), (std::vector<std::string>{version_line, warning, hooking_line, success_line}));
	}

	// The library most players of the Anniversary Edition run lacks the id.
	TCMWD_REQUIRE_ADDRLIB(real, "versionlib-1-6-1170-0.bin");
	const auto dir = tcmwd::game::scratch_dir("load-ae-1170");
	tcmwd::game::install_library_file(dir, real);
	const auto result = load_in("ae-1.6.1170.0", dir, {});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("loaded"), "true");
	// No engine lies at the real library's offsets here: the installation finds no call to patch,
	// takes no block for one, and says so.
	EXPECT_EQ(result.said_once("calls"),
	          std::string_view{full_calls}.substr(0, std::string_view{full_calls}.find(",branch-pool")));
	auto lines = messages(file);
	// At least four lines are needed so that the last one, checked next, is not among the first
	// three compared after the resize. Lines in between are not compared, so their number may
	// vary.
	ASSERT_GE(lines.size(), 4u);
	EXPECT_EQ(lines.back(), "[error] 5 of 5 patches were not written");
	lines.resize(3);
	EXPECT_EQ(lines,
	          (std::vector<std::string>{
	              version_line,
	              "[warning] game folder name not found (address library id 380738 is missing); using the fallback "
	              "\"Skyrim Special Edition\"",
	              hooking_line}));
	std::error_code ignored;
	std::filesystem::remove(file, ignored);
}

TEST(PluginLoad, LogFileThatCannotBeOpenedLeavesTheLinesOnTheConsole)
{
	struct Case
	{
		const char* what;
		bool fileForFolder; // a file where the SKSE folder should be; else a folder where the log file should be
	};
	for (const auto& c : {Case{"file for folder", true}, Case{"folder for file", false}}) {
		SCOPED_TRACE(c.what);
		const UniqueGameFolder folder{c.what};
		const auto log = folder.log_file();
		// Only the folder above is created, because the file written next takes the name of the
		// SKSE folder itself. The log's parent then exists but is no directory.
		if (c.fileForFolder) {
			std::filesystem::create_directories(log.parent_path().parent_path());
			tcmwd::test::write_file(log.parent_path(), "in the way", 10);
		} else {
			// Makes a directory under the log file's own name, so the path exists but cannot be
			// opened as a file.
			std::filesystem::create_directories(log);
		}
		const auto dir = tcmwd::game::scratch_dir("load-unwritable");
		tcmwd::game::write_game_library(dir, "se-1.5.97.0");

		const auto result = load_in("se-1.5.97.0", dir, {L"--folder", tcmwd::game::widen(folder.name())});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("loaded"), "true");
		EXPECT_EQ(result.said_once("calls"), full_calls) << "the plugin goes on after its log";
		const auto errors = result.logged("error");
		ASSERT_EQ(errors.size(), 1u) << result.output;
		// Only the start is compared, as the reason after the colon differs between the two cases.
		EXPECT_TRUE(errors[0].starts_with(fmt::format("failed to open the log file {}: ", log.string()))) << errors[0];
		// With a working log file the first test finds no info line on the console; here the same
		// three messages must appear there, so none is lost.
		EXPECT_EQ(result.logged("info"),
		          (std::vector<std::string>{tcmwd::game::version_message(), "Hooking...", "...success"}));
		EXPECT_EQ(result.logged("critical"), std::vector<std::string>{});
	}
}
