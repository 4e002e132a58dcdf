#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "GameFolder.h"
#include "GameSession.h"
#include "Hooks/PluginIds.h"
#include "LogReader.h"
#include "TestData.h"

using tcmwd::game::run_session;
using tcmwd::game::Session;
using tcmwd::game::UniqueGameFolder;

namespace
{
	const std::string version_line = "[info] " + tcmwd::game::version_message();

	std::vector<std::string> messages(const std::filesystem::path& a_file)
	{
		std::string error;
		auto result = tcmwd::game::log_messages(a_file, error);
		EXPECT_EQ(error, "");
		return result;
	}

	std::vector<std::string> log_of(std::vector<std::string> a_head, const std::vector<std::string>& a_tail)
	{
		a_head.insert(a_head.end(), a_tail.begin(), a_tail.end());
		return a_head;
	}

	// What the engine's own code saw when the plugin's hooks were in place.
	void expect_engine_ran_through_the_hooks(const tcmwd::game::SceneResult& a_result)
	{
		EXPECT_EQ(a_result.said_once("annotations.engine_calls"), "0x0") << "the conversion replaces the engine's call";
		EXPECT_EQ(a_result.said_once("annotations.returned"), "0x4f4f4f4f");
		EXPECT_EQ(a_result.said_once("binding.triggers"), "0.5:10:heavy");

		EXPECT_EQ(a_result.said_once("call_a.returned"), "0x0") << "the five bytes at +0x4F no longer run";
		EXPECT_EQ(a_result.said_once("call_a.engine_calls"), "0x1");
		EXPECT_EQ(a_result.said_once("call_a.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("call_a.engine_stack"), "aligned");
		EXPECT_EQ(a_result.said_once("call_a.triggers"), "1 3");

		EXPECT_EQ(a_result.said_once("call_b.returned"), "0x4f4f4f4f");
		EXPECT_EQ(a_result.said_once("call_b.engine_calls"), "0x1");
		EXPECT_EQ(a_result.said_once("call_b.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("call_b.engine_stack"), "aligned");
		EXPECT_EQ(a_result.said_once("call_b.triggers"), "1 3");

		EXPECT_EQ(a_result.said_once("activate.engine_calls"), "0x1");
		EXPECT_EQ(a_result.said_once("activate.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("activate.engine_stack"), "aligned");
		EXPECT_EQ(a_result.said_once("activate.call_a.engine_calls"), "0x2");
		EXPECT_EQ(a_result.said_once("activate.call_a.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("activate.triggers"), "1 3");

		EXPECT_EQ(a_result.said_once("unnamed_service.calls"), "0x0");
		EXPECT_EQ(a_result.said_once("other_component.calls"), "0x0");
		EXPECT_EQ(a_result.said_once("pooled.live"), "0x0");
	}

	// Every call patch reached the plugin through a stub of its own block, from the host's pool when
	// the host offers one.
	void expect_installed(const tcmwd::game::SceneResult& a_result, bool a_hostPool)
	{
		int stub = 0;
		for (const auto* patch : {"annotations", "call_a", "call_b"}) {
			SCOPED_TRACE(patch);
			const auto key = [&](const char* a_what) { return fmt::format("{}.{}", patch, a_what); };
			EXPECT_EQ(a_result.said_once(key("opcode")), "e8");
			EXPECT_EQ(a_result.said_once(key("stub")), "ff 25 00 00 00 00");
			EXPECT_EQ(a_result.said_once(key("destination")), "plugin code");
			EXPECT_EQ(a_result.said_once(key("block")),
			          a_hostPool ? fmt::format("host pool +{}", 14 * stub++) : "own block");
		}
		EXPECT_EQ(a_result.said_once("destinations.distinct"), "yes");
		EXPECT_EQ(a_result.said_once("nops"), "90 90 90 90 90");
		EXPECT_EQ(a_result.said_once("activate_entry"), "plugin code");
	}

	struct Run
	{
		const char* what;
		Session session;
	};

	// Runs each session with and without the host's branch pool and checks what the installation left,
	// what the engine saw and the plugin's whole log, which follows a_head. Without a pool each call
	// gets a block of the trampoline's own and the first two are replaced by later reservations: the
	// engine's calls through them show that they stay alive.
	void expect_sessions(std::vector<Run> a_runs, const std::vector<std::string>& a_head)
	{
		for (auto& run : a_runs) {
			for (const bool pool : {false, true}) {
				SCOPED_TRACE(fmt::format("{}{}", run.what, pool ? ", host branch pool" : ""));
				std::optional<UniqueGameFolder> folder;
				if (run.session.variant.starts_with("vr") || run.session.variant == "ae-1.6.1170.0") {
					// The runtime's log lands in a fixed folder: the caller holds its lock.
				} else {
					folder.emplace(fmt::format("e2e {}{}", run.what, pool ? " pool" : ""));
					run.session.folder = folder->name();
				}
				run.session.hostPool = pool;
				const auto result = run_session(run.session);
				ASSERT_EQ(result.exit_code, 0u) << result.output;
				EXPECT_EQ(result.said_once("loaded"), "true");
				expect_installed(result, pool);
				expect_engine_ran_through_the_hooks(result);
				const auto file =
				    folder ? folder->log_file()
				           : tcmwd::game::log_file(run.session.variant.starts_with("vr") ? "Skyrim VR"
				                                                                         : "Skyrim Special Edition");
				EXPECT_EQ(messages(file), log_of(a_head, tcmwd::game::driven_lines()));
			}
		}
	}
} // namespace

TEST(EndToEnd, GeneratedLibrariesOfTheSpecialAndAnniversaryEditions)
{
	expect_sessions({{"se 1.5.97", {.variant = "se-1.5.97.0"}}, {"ae 1.6.640", {.variant = "ae-1.6.640.0"}}},
	                {version_line});
}

TEST(EndToEnd, SpecialEdition1597WithTheRealLibrary)
{
	TCMWD_REQUIRE_ADDRLIB(real, "version-1-5-97-0.bin");
	expect_sessions({{"se 1.5.97 real", {.variant = "se-1.5.97.0", .realLibrary = "version-1-5-97-0.bin"}}},
	                {version_line});
}

// The real library lacks the game's folder name: every run here logs to the fallback folder.
TEST(EndToEnd, AnniversaryEdition1170WithTheRealLibraryLogsToTheFallbackFolder)
{
	TCMWD_REQUIRE_ADDRLIB(real, "versionlib-1-6-1170-0.bin");
	const tcmwd::game::LogFolderLock lock{"Skyrim Special Edition"};
	expect_sessions({{"ae 1.6.1170 real", {.variant = "ae-1.6.1170.0", .realLibrary = "versionlib-1-6-1170-0.bin"}}},
	                {version_line, "[warning] game folder name not found (address library id 380738 is missing); "
	                               "using the fallback \"Skyrim Special Edition\""});
	std::error_code ignored;
	std::filesystem::remove(tcmwd::game::log_file("Skyrim Special Edition"), ignored);
}

// Every VR run logs to the same folder, so every VR session runs here, one after the other.
TEST(EndToEnd, VR1415WithGeneratedAndRealTables)
{
	const tcmwd::game::LogFolderLock lock{"Skyrim VR"};
	expect_sessions({{"vr 1.4.15", {.variant = "vr-1.4.15.0"}}}, {version_line});

	TCMWD_REQUIRE_ADDRLIB(real, "version-1-4-15-0.csv");
	expect_sessions({{"vr 1.4.15 real", {.variant = "vr-1.4.15.0", .realLibrary = "version-1-4-15-0.csv"}}},
	                {version_line});
	std::error_code ignored;
	std::filesystem::remove(tcmwd::game::log_file("Skyrim VR"), ignored);
}

// Eight engine threads run every hooked road at once, each on a clip of its own: the log holds
// every line of every call, whole, and each thread's lines in the order that thread wrote them.
TEST(EndToEnd, EightEngineThreadsAtOnceLoseNoLineAndTearNone)
{
	constexpr unsigned threads = 8;
	constexpr unsigned iterations = 500;
	const UniqueGameFolder folder{"e2e threads"};
	const auto result =
	    run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .threads = threads, .iterations = iterations});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("threads.failed"), "0x0");
	// Function A runs once by itself and once from Activate in every iteration.
	EXPECT_EQ(result.said_once("threads.call_a.engine_calls"), fmt::format("{:#x}", 2 * threads * iterations));
	EXPECT_EQ(result.said_once("threads.call_b.engine_calls"), fmt::format("{:#x}", threads * iterations));
	EXPECT_EQ(result.said_once("threads.activate.engine_calls"), fmt::format("{:#x}", threads * iterations));
	EXPECT_EQ(result.said_once("threads.misaligned"), "0x0");

	std::string error;
	const auto lines = tcmwd::game::crlf_lines(tcmwd::test::read_text(folder.log_file()), error);
	EXPECT_EQ(error, "");
	std::map<std::string, std::vector<std::string>> byThread;
	std::vector<std::string> order;
	for (const auto& line : lines) {
		const auto parsed = tcmwd::game::parse_log_line(line);
		ASSERT_TRUE(parsed) << "a line not in the log's form: " << line;
		auto& own = byThread[parsed->thread];
		if (own.empty()) {
			order.push_back(parsed->thread);
		}
		own.push_back(fmt::format("[{}] {}", parsed->level, parsed->message));
	}

	const auto iteration = tcmwd::game::iteration_lines();
	EXPECT_EQ(lines.size(), 3 + threads * iterations * iteration.size());
	ASSERT_EQ(byThread.size(), threads + 1) << "the loading thread and the engine threads";
	EXPECT_EQ(byThread[order.front()],
	          (std::vector<std::string>{version_line, "[info] Hooking...", "[info] ...success"}));
	std::vector<std::string> expected;
	for (unsigned i = 0; i < iterations; ++i) {
		expected.insert(expected.end(), iteration.begin(), iteration.end());
	}
	for (std::size_t t = 1; t < order.size(); ++t) {
		SCOPED_TRACE(fmt::format("engine thread {}", order[t]));
		EXPECT_TRUE(byThread[order[t]] == expected) << byThread[order[t]].size() << " lines";
	}
}

// The payload's engine services are resolved only when an annotation carries a payload: a library
// without the payload's class table costs nothing until then, and ends the game when one is made.
TEST(EndToEnd, ALibraryWithoutThePayloadServiceEndsTheGameOnlyAtAPayload)
{
	const auto missing = Hooks::ids::string_event_payload_vtable.se;
	{
		const UniqueGameFolder folder{"e2e payload service plain"};
		const auto result = run_session(
		    {.variant = "se-1.5.97.0", .folder = folder.name(), .missingIds = {missing}, .plainAnnotations = true});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		// Attack's external id, no payload.
		EXPECT_EQ(result.said_once("binding.triggers"), "0.5:10:-");
		const auto log = messages(folder.log_file());
		EXPECT_NE(std::find(log.begin(), log.end(), "[info] ...success"), log.end());
		EXPECT_EQ(
		    std::count_if(log.begin(), log.end(), [](const auto& a_line) { return a_line.starts_with("[critical]"); }),
		    0);
	}
	const UniqueGameFolder folder{"e2e payload service heavy"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name(), .missingIds = {missing}});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	EXPECT_EQ(result.said("binding.triggers"), std::vector<std::string>{});
	// The report's message keeps its own line break, so the log's last line is read as text.
	const auto text = tcmwd::test::read_text(folder.log_file());
	const auto critical = text.rfind("] [critical] [");
	ASSERT_NE(critical, std::string::npos) << text;
	EXPECT_NE(text.find(fmt::format("] Failed to find the id within the address library: {}\n", missing), critical),
	          std::string::npos)
	    << text;
}
