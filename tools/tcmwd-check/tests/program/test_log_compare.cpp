// tcmwd-check --log-file NEW --compare OLD as an author runs it after changing a behaviour file: two
// small logs of one clip, a trigger mended, broken, failing for another cause, added or gone, nothing
// changed, or another plugin version, each through the real program in words and in JSON; and the
// logs it cannot compare.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFolder.h"
#include "RunChecker.h"
#include "TestData.h"

using tcmwd::check::test::run_checker;
using tcmwd::check::test::utf8;

namespace
{
	// What the fix-up did with a trigger, and so what the activation report shows of it.
	enum class Fate
	{
		rewritten,
		no_match,  // the project lacks the event
		not_found, // the graph does not use it
	};

	struct Fired
	{
		std::string time;
		std::string event; // with the prefix
		Fate fate{Fate::rewritten};
	};

	std::string line(std::string_view a_level, std::string_view a_message)
	{
		return "[2027-01-04 20:19:40.118] [" + std::string{a_level} + "] [1876] " + std::string{a_message} + "\r\n";
	}

	// A run of the plugin of a_version that activated the clip pa_Kill once with these triggers.
	std::string run_log(const std::vector<Fired>& a_triggers, std::string_view a_version = "0-2-0-0")
	{
		const std::string head = "pa_Kill, prefix \"NPC\"";
		std::string out = line("info", std::string{TCMWD_PLUGIN_NAME} + " v" + std::string{a_version}) +
		                  line("info", "Hooking...") + line("info", "...success") +
		                  line("info", "==== START " + head + " ====") + line("info", "===triggers pre activation===");
		for (const auto& trigger : a_triggers) {
			out += line("info", " " + trigger.time + ": " + trigger.event);
		}
		out += line("info", "===activating synchronized clip===") +
		       line("info", "    == fixing up sync clip triggers in " + head + " ==");
		for (const auto& trigger : a_triggers) {
			const auto rest = trigger.event.substr(3);
			switch (trigger.fate) {
			case Fate::rewritten:
				out += line("info", "    " + trigger.event + " -> " + rest);
				break;
			case Fate::no_match:
				out += line("error", "    no match for " + rest);
				break;
			case Fate::not_found:
				out += line("error", "    failed to convert " + trigger.event + " -> " + rest + ", internal id for " +
				                         rest + " not found!");
				break;
			}
		}
		out += line("info", "    == done ==") + line("info", "===done activating===") +
		       line("info", "===original triggers===") + line("info", " no original triggers") +
		       line("info", "===triggers from binding===") + line("info", " no triggers from binding") +
		       line("info", "===final triggers===");
		for (const auto& trigger : a_triggers) {
			const auto fired = trigger.fate == Fate::rewritten ? trigger.event.substr(3) : trigger.event;
			out += line("info", " " + trigger.time + ": " + fired);
		}
		return out + line("info", "==== END " + head + " ====");
	}

	// The two runs' logs in a folder of their own, with a blank in its name; removed afterwards.
	class LogPair
	{
	public:
		LogPair(std::string_view a_name, const std::string& a_old, const std::string& a_new)
		    : _folder(std::filesystem::temp_directory_path() / ("tcmwd compare " + std::string{a_name}))
		{
			std::filesystem::remove_all(_folder);
			std::filesystem::create_directories(_folder);
			tcmwd::test::write_file(old_log(), a_old.data(), a_old.size());
			tcmwd::test::write_file(new_log(), a_new.data(), a_new.size());
		}
		~LogPair()
		{
			std::error_code ignored;
			std::filesystem::remove_all(_folder, ignored);
		}
		LogPair(const LogPair&) = delete;
		LogPair& operator=(const LogPair&) = delete;

		[[nodiscard]] std::filesystem::path old_log() const { return _folder / "before.log"; }
		[[nodiscard]] std::filesystem::path new_log() const { return _folder / "TandemCueMenderWrightlyDoven.log"; }
		[[nodiscard]] const std::filesystem::path& folder() const noexcept { return _folder; }

	private:
		std::filesystem::path _folder;
	};

	bool holds(const std::string& a_text, std::string_view a_part)
	{
		return a_text.find(a_part) != std::string::npos;
	}

	// The JSON part of an answer (under wine the wrapper may say a word before it).
	nlohmann::json json_of(const std::string& a_output)
	{
		const auto start = a_output.find('{');
		return start == std::string::npos ? nlohmann::json{}
		                                  : nlohmann::json::parse(a_output.substr(start), nullptr, false);
	}

	const std::vector<Fired> kill_move{
	    {"0.4", "NPCKillMoveStart"}, {"0.44", "NPCBloodSpurt"}, {"0.53", "NPCKillMoveEnd"}};

	std::vector<Fired> with(std::vector<Fired> a_triggers, std::size_t a_index, Fate a_fate)
	{
		a_triggers[a_index].fate = a_fate;
		return a_triggers;
	}

	std::vector<Fired> plus(std::vector<Fired> a_triggers, Fired a_trigger)
	{
		a_triggers.push_back(std::move(a_trigger));
		return a_triggers;
	}
} // namespace

TEST(CheckLogCompare, EachChangeOfATriggerIsSaid)
{
	struct Case
	{
		std::string_view name;
		std::string old_log;
		std::string new_log;
		std::string_view says;   // in the words
		std::string_view change; // of the one trigger change in the JSON, or empty for none
		std::string_view event;
	};
	const std::vector<Case> cases{
	    {"mended", run_log(with(kill_move, 1, Fate::no_match)), run_log(kill_move),
	     "mended: 0.44: NPCBloodSpurt: failed before (no match for BloodSpurt", "mended", "NPCBloodSpurt"},
	    {"broken", run_log(kill_move), run_log(with(kill_move, 1, Fate::no_match)),
	     "broken: 0.44: NPCBloodSpurt: rewritten to BloodSpurt before; now fails: no match for BloodSpurt", "broken",
	     "NPCBloodSpurt"},
	    {"other cause", run_log(with(kill_move, 1, Fate::no_match)), run_log(with(kill_move, 1, Fate::not_found)),
	     "fails for another cause: 0.44: NPCBloodSpurt: before: no match for BloodSpurt", "other_cause",
	     "NPCBloodSpurt"},
	    {"added", run_log(kill_move), run_log(plus(kill_move, {"0.5", "NPCRagdoll"})),
	     "added: 0.5: NPCRagdoll (rewritten to Ragdoll)", "added", "NPCRagdoll"},
	    {"gone", run_log(plus(kill_move, {"0.5", "NPCRagdoll"})), run_log(kill_move),
	     "gone: 0.5: NPCRagdoll (before: rewritten to Ragdoll)", "gone", "NPCRagdoll"},
	    {"unchanged", run_log(with(kill_move, 1, Fate::no_match)), run_log(with(kill_move, 1, Fate::no_match)),
	     "As before: nothing changed since the old run (1 clip in both).", "", ""},
	    {"other versions", run_log(kill_move, "0-2-0-0"), run_log(kill_move, "0-3-0-0"),
	     "Plugin version: 0-2-0-0 before, 0-3-0-0 now", "", ""},
	};
	for (const auto& test : cases) {
		const LogPair logs{test.name, test.old_log, test.new_log};
		const auto words = run_checker({"--log-file", utf8(logs.new_log()), "--compare", utf8(logs.old_log())});
		EXPECT_EQ(words.code, 0U) << test.name << "\n" << words.output;
		EXPECT_TRUE(holds(words.output, test.says)) << test.name << ": " << words.output;
		EXPECT_TRUE(holds(words.output, "Compared with: " + utf8(logs.old_log()))) << words.output;

		const auto answer =
		    run_checker({"--log-file", utf8(logs.new_log()), "--compare", utf8(logs.old_log()), "--json"});
		EXPECT_EQ(answer.code, 0U) << test.name;
		const auto json = json_of(answer.output);
		ASSERT_TRUE(json.is_object()) << test.name << ": " << answer.output;
		const auto& comparison = json["comparison"];
		EXPECT_EQ(comparison["as_before"], test.name == "unchanged") << test.name;
		const auto& triggers = comparison["clips"][0]["triggers"];
		ASSERT_EQ(triggers.size(), test.change.empty() ? 0U : 1U) << test.name << ": " << triggers.dump();
		if (!test.change.empty()) {
			EXPECT_EQ(triggers[0]["change"], test.change) << test.name;
			EXPECT_EQ(triggers[0]["event"], test.event) << test.name;
			EXPECT_TRUE(triggers[0]["seconds"].is_number()) << test.name;
		}
		EXPECT_EQ(json["summary"]["clips"][0]["name"], "pa_Kill");
	}
}

TEST(CheckLogCompare, ClipsOfOneRunAndProblemsNewAndGone)
{
	auto other = run_log(kill_move);
	for (auto found = other.find("pa_Kill"); found != std::string::npos; found = other.find("pa_Kill", found)) {
		other.replace(found, 7, "pa_Grab");
	}
	const LogPair logs{"clips", run_log(with(kill_move, 1, Fate::no_match)), other};
	const auto words = run_checker({"--log-file", utf8(logs.new_log()), "--compare", utf8(logs.old_log())});
	EXPECT_EQ(words.code, 0U) << words.output;
	for (const auto* part :
	     {"Clips played in the old run only:\n  pa_Kill, prefix \"NPC\": prepared 1 time, activated 1 time",
	      "Clips played in the new run only:\n  pa_Grab, prefix \"NPC\"",
	      "Problems gone since the old run:\n  1 line [error] no match for BloodSpurt: the character's project has no "
	      "event named BloodSpurt",
	      "What changed: 0 clips of 0 played in both runs, 2 clips in one run only"}) {
		EXPECT_TRUE(holds(words.output, part)) << part << "\n" << words.output;
	}
}

// A log that cannot be read or is not the plugin's gives no comparison and the exit code of a log
// that cannot be read; a page is written all the same, saying why, and never over either log.
TEST(CheckLogCompare, WhatCannotBeComparedIsSaid)
{
	const LogPair logs{"unreadable", "a note the player kept\r\n", run_log(kill_move)};
	const auto missing =
	    run_checker({"--log-file", utf8(logs.new_log()), "--compare", utf8(logs.folder() / "no such.log"), "--json"});
	EXPECT_EQ(missing.code, 1U) << missing.output;
	const auto json = json_of(missing.output);
	ASSERT_TRUE(json.is_object()) << missing.output;
	EXPECT_TRUE(json["comparison"].is_null());
	EXPECT_TRUE(holds(json["problem"].get<std::string>(), "no such file")) << json.dump();

	const auto page = logs.folder() / "page.html";
	const auto stranger =
	    run_checker({"--log-file", utf8(logs.new_log()), "--compare", utf8(logs.old_log()), "--html", utf8(page)});
	EXPECT_EQ(stranger.code, 1U) << stranger.output;
	EXPECT_TRUE(holds(stranger.output, "before.log is not a log of " TCMWD_PLUGIN_NAME)) << stranger.output;
	// The page never goes over the old run's log.
	const auto before = tcmwd::test::read_file(logs.old_log());
	const auto over_old = run_checker(
	    {"--log-file", utf8(logs.new_log()), "--compare", utf8(logs.old_log()), "--html", utf8(logs.old_log())});
	EXPECT_EQ(over_old.code, 2U) << over_old.output;
	EXPECT_EQ(tcmwd::test::read_file(logs.old_log()), before);

	const auto bytes = tcmwd::test::read_file(page);
	const std::string text{reinterpret_cast<const char*>(bytes.data()), bytes.size()};
	EXPECT_TRUE(holds(text, "is not a log of " TCMWD_PLUGIN_NAME)) << text.substr(0, 300);
}
