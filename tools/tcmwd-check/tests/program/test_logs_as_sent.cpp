// Logs as authors receive them: saved again by an editor in another encoding, or a name that is no
// file at all. The real program reads the first as the log it was, and refuses the second at once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "GameFolder.h"
#include "RunChecker.h"
#include "TestData.h"
#include "log/LogFile.h"

using tcmwd::check::test::run_checker;
using tcmwd::check::test::utf8;

namespace
{
	// A folder of the test's own in the system's temporary folder, removed afterwards.
	class Scratch
	{
	public:
		explicit Scratch(std::string_view a_name)
		    : _folder(std::filesystem::temp_directory_path() / ("tcmwd-check-sent-" + std::string{a_name}))
		{
			std::filesystem::remove_all(_folder);
			std::filesystem::create_directories(_folder);
		}
		~Scratch()
		{
			std::error_code ignored;
			std::filesystem::remove_all(_folder, ignored);
		}
		Scratch(const Scratch&) = delete;
		Scratch& operator=(const Scratch&) = delete;

		[[nodiscard]] std::filesystem::path file(std::string_view a_name, std::string_view a_bytes) const
		{
			const auto path = _folder / a_name;
			tcmwd::test::write_file(path, a_bytes.data(), a_bytes.size());
			return path;
		}
		[[nodiscard]] const std::filesystem::path& folder() const noexcept { return _folder; }

	private:
		std::filesystem::path _folder;
	};

	// A run with a clip and an event beyond ASCII (one beyond the Basic Multilingual Plane, a
	// surrogate pair in UTF-16), a failure and an unfinished activation at the end.
	std::string sample_log()
	{
		const std::vector<std::string> messages{
		    "TandemCueMenderWrightlyDoven v0-2-0-0",
		    "Hooking...",
		    "...success",
		    "    == fixing up sync clip triggers in Umarmung_\xC3\xBC\xF0\x9F\x90\xBB, prefix \"NPC\" ==",
		    "    NPCAttack -> Attack",
		    "    no match for Bl\xC3\xBCt",
		    "    == done ==",
		    "==== START Umarmung_\xC3\xBC\xF0\x9F\x90\xBB, prefix \"NPC\" ====",
		    "===triggers pre activation===",
		    " 0.5: NPCAttack",
		};
		std::string text;
		for (const auto& message : messages) {
			const auto* level = message.find("no match") != std::string::npos ? "error" : "info";
			text += "[2027-01-05 03:00:00.000] [" + std::string{level} + "] [36] " + message + "\r\n";
		}
		return text;
	}

	// UTF-8 text as UTF-16 with its byte order mark.
	std::string utf16_of(std::string_view a_text, bool a_big)
	{
		const auto wide = std::filesystem::path{std::u8string{a_text.begin(), a_text.end()}}.u16string();
		std::string out = a_big ? "\xFE\xFF" : "\xFF\xFE";
		for (const char16_t unit : wide) {
			const auto high = static_cast<char>(unit >> 8);
			const auto low = static_cast<char>(unit & 0xFF);
			out += a_big ? std::string{high, low} : std::string{low, high};
		}
		return out;
	}

	// The output without its first line, which names the file.
	std::string after_first_line(const std::string& a_text)
	{
		const auto end = a_text.find('\n');
		return end == std::string::npos ? std::string{} : a_text.substr(end + 1);
	}
} // namespace

// The same log saved again as UTF-16 (either byte order) or as UTF-8 with a byte order mark: the
// same words and the same summary in the JSON as the plugin's own file.
TEST(CheckLogsAsSent, EachEncodingGivesTheSameSummary)
{
	const Scratch scratch{"encodings"};
	const auto text = sample_log();
	const auto original = scratch.file("plugin.log", text);
	const auto words = run_checker({"--log-file", utf8(original)});
	ASSERT_EQ(words.code, 0u) << words.output;
	ASSERT_NE(words.output.find("Clip Umarmung_\xC3\xBC\xF0\x9F\x90\xBB, prefix \"NPC\": prepared 1 time"),
	          std::string::npos)
	    << words.output;
	const auto json = run_checker({"--log-file", utf8(original), "--json"});
	ASSERT_EQ(json.code, 0u) << json.output;
	const auto summary = nlohmann::json::parse(json.output).at("summary");

	struct Case
	{
		const char* name;
		std::string bytes;
	};
	const std::vector<Case> cases{
	    {"utf8-bom.log", "\xEF\xBB\xBF" + text},
	    {"utf16le.log", utf16_of(text, false)},
	    {"utf16be.log", utf16_of(text, true)},
	};
	for (const auto& c : cases) {
		const auto file = scratch.file(c.name, c.bytes);
		const auto other_words = run_checker({"--log-file", utf8(file)});
		EXPECT_EQ(other_words.code, 0u) << c.name << "\n" << other_words.output;
		EXPECT_EQ(after_first_line(other_words.output), after_first_line(words.output)) << c.name;
		const auto other_json = run_checker({"--log-file", utf8(file), "--json"});
		EXPECT_EQ(other_json.code, 0u) << c.name << "\n" << other_json.output;
		EXPECT_EQ(nlohmann::json::parse(other_json.output).at("summary"), summary) << c.name;
	}
}

// A log that ends in the middle of a line, read as the game writes it (changed just now) and as a
// player sends it after a crash (changed a minute ago): the words and the JSON say which.
TEST(CheckLogsAsSent, ALogChangedJustNowMayStillBeWritten)
{
	using clock = std::filesystem::file_time_type::clock;
	const Scratch scratch{"written"};
	const auto log = scratch.file("plugin.log", sample_log() + "[2027-01-05 03:00:00.000] [info] [36] ===activ");
	struct Case
	{
		std::chrono::seconds age;
		std::string said;
		bool may_still_be_written;
	};
	const std::vector<Case> cases{
	    {std::chrono::seconds{60}, "The file ends in the middle of a line: the game stopped while it wrote it.\n",
	     false},
	    {std::chrono::seconds{0}, "The file ends in the middle of a line: the game may still be writing it", true},
	};
	for (const auto& c : cases) {
		const auto changed = clock::now() - c.age;
		std::filesystem::last_write_time(log, changed);
		const auto words = run_checker({"--log-file", utf8(log)});
		const auto json = run_checker({"--log-file", utf8(log), "--json"});
		if (c.may_still_be_written && clock::now() - changed >= tcmwd::check::still_written_within) {
			GTEST_SKIP() << "the runs took longer than the time within which a changed log may still be written";
		}
		EXPECT_EQ(words.code, 0u) << words.output;
		EXPECT_NE(words.output.find(c.said), std::string::npos) << words.output;
		EXPECT_EQ(nlohmann::json::parse(json.output).at("summary").at("run").at("may_still_be_written"),
		          c.may_still_be_written)
		    << json.output;
	}
}

// Clips whose names differ only by characters that reorder or hide text, and an event with an
// unclosed right-to-left override: three clips told apart, every such character shown as its code
// point, none sent to the terminal, the checker's words after them in their order; the JSON keeps
// the names as they are, those characters escaped.
TEST(CheckLogsAsSent, NamesThatReorderOrHideTextAreShown)
{
	const Scratch scratch{"bidi"};
	const std::string override_on = "\xE2\x80\xAE"; // U+202E
	const std::string pop = "\xE2\x80\xAC";         // U+202C
	const std::string zero_width = "\xE2\x80\x8B";  // U+200B
	const std::vector<std::string> clips{"Hug_Kill", override_on + "lliK_guH" + pop, "Hug_" + zero_width + "Kill"};
	std::string text;
	const auto add = [&](std::string_view a_message) {
		text += "[2027-01-05 03:00:00.000] [info] [36] " + std::string{a_message} + "\r\n";
	};
	add("TandemCueMenderWrightlyDoven v0-2-0-0");
	add("Hooking...");
	add("...success");
	for (const auto& clip : clips) {
		add("    == fixing up sync clip triggers in " + clip + ", prefix \"NPC\" ==");
		add("    NPC" + override_on + "Attack -> " + override_on + "Attack");
		add("    == done ==");
	}
	const auto log = scratch.file("bidi.log", text);

	const auto words = run_checker({"--log-file", utf8(log)});
	EXPECT_EQ(words.code, 0u) << words.output;
	for (const auto* shown_clip : {"Hug_Kill", "<U+202E>lliK_guH<U+202C>", "Hug_<U+200B>Kill"}) {
		EXPECT_NE(words.output.find("Clip " + std::string{shown_clip} + ", prefix \"NPC\": prepared 1 time"),
		          std::string::npos)
		    << shown_clip << "\n"
		    << words.output;
	}
	EXPECT_NE(words.output.find("    NPC<U+202E>Attack -> <U+202E>Attack (1 time)\n"), std::string::npos)
	    << words.output;
	for (const auto& hidden : {override_on, pop, zero_width}) {
		EXPECT_EQ(words.output.find(hidden), std::string::npos) << words.output;
	}

	const auto json = run_checker({"--log-file", utf8(log), "--json"});
	EXPECT_EQ(json.code, 0u) << json.output;
	EXPECT_NE(json.output.find("\"\\u202elliK_guH\\u202c\""), std::string::npos) << json.output;
	const auto summary = nlohmann::json::parse(json.output).at("summary");
	ASSERT_EQ(summary.at("clips").size(), clips.size()) << json.output;
	for (std::size_t i = 0; i < clips.size(); ++i) {
		EXPECT_EQ(summary.at("clips")[i].at("name"), clips[i]);
	}
}

#ifndef _WIN32
// A name the checker is given as the log that is no file: said at once, never read (a FIFO would
// wait for a writer, /dev/zero never end).
TEST(CheckLogsAsSent, WhatIsNoFileIsRefusedAtOnce)
{
	const Scratch scratch{"no-file"};
	const auto fifo = scratch.folder() / "fifo.log";
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	const auto socket_path = scratch.folder() / "socket.log";
	const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(socket, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	ASSERT_LT(socket_path.native().size(), sizeof(address.sun_path));
	socket_path.native().copy(address.sun_path, sizeof(address.sun_path) - 1);
	ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
	const auto dangling = scratch.folder() / "dangling.log";
	std::filesystem::create_symlink(scratch.folder() / "removed.log", dangling);
	const auto to_fifo = scratch.folder() / "link-to-fifo.log";
	std::filesystem::create_symlink(fifo, to_fifo);

	struct Case
	{
		std::filesystem::path path;
		std::string said;
	};
	const std::vector<Case> cases{
	    {fifo, "it is a FIFO (a named pipe), not a file"},
	    {to_fifo, "it is a FIFO (a named pipe), not a file"},
	    {"/dev/zero", "it is a device, not a file"},
	    {socket_path, "it is a socket, not a file"},
	    {scratch.folder(), "it is a folder"},
	    {dangling, "it is a link to a file that does not exist"},
	    {scratch.folder() / "absent.log", "no such file"},
	};
	for (const auto& c : cases) {
		const auto run = run_checker({"--log-file", utf8(c.path)});
		EXPECT_EQ(run.code, 1u) << utf8(c.path) << "\n" << run.output;
		EXPECT_EQ(run.output, utf8(c.path) + " cannot be read: " + c.said + "\n") << utf8(c.path);
	}
	::close(socket);
}

// A log's name from disk with a line feed in it, read and missing: named on one line, and no line of
// the words is one the name made.
TEST(CheckLogsAsSent, ALineFeedInTheLogsNameStaysInItsLine)
{
	const Scratch scratch{"line-feed"};
	const auto log = scratch.file("x\n[ok] plugin: would start.log", sample_log());
	const auto missing = scratch.folder() / "y\n[ok] plugin: would start.log";
	for (const auto& path : {log, missing}) {
		const auto run = run_checker({"--log-file", utf8(path)});
		const auto shown = utf8(scratch.folder()) + "/" + utf8(path.filename()).replace(1, 1, "\u240a");
		EXPECT_NE(run.output.find(shown), std::string::npos) << run.output;
		EXPECT_EQ(run.output.find("\n[ok]"), std::string::npos) << run.output;
	}
}
#endif
