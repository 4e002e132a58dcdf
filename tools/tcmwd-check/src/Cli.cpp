/*
 * Turns the command-line arguments into a check of one folder or a search for games, writes the
 * report and returns the exit code. The arguments are read first; then the folder is settled: the
 * one named, else the current folder, else the program's own, else whatever the search finds. A
 * single folder goes through run_check and one of the two formatters, while searched games go
 * through check_found, which does the same for each and joins the results. The system's search
 * places and the program's folder come in through Surroundings, so a caller can replace both.
 */
#include "Cli.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "Check.h"
#include "Output.h"
#include "Program.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view usage_line = "usage: tcmwd-check [--json] [--no-wait] [--exe NAME] [GAME_FOLDER]";

		[[nodiscard]] std::string help_text()
		{
			// The placeholders are filled by position: usage line, plugin name, plugin version,
			// then the three exit codes. A new one in the text needs its argument at the same
			// place in the list.
			return fmt::format(
			    "{}\n"
			    "\n"
			    "Checks, before you start the game, whether {} {} would load in the game installed in\n"
			    "GAME_FOLDER. Without one it checks the current folder or its own folder when either holds the\n"
			    "game, and otherwise every game that Steam, GOG and the registry know of. It reads the ProductVersion "
			    "of SkyrimSE.exe or\n"
			    "SkyrimVR.exe, decides the runtime as the plugin does, opens the address library file the\n"
			    "plugin would open (Data/SKSE/Plugins/...), and looks up every id the plugin needs. It reports\n"
			    "one line per finding, each problem with what to do about it, and where the plugin writes its log.\n"
			    "\n"
			    "  GAME_FOLDER   the folder that holds the game's executable (or the executable itself)\n"
			    "  --exe NAME    check a renamed executable (the game must then be started with SKSE_RUNTIME=NAME)\n"
			    "  --json        write the report as JSON, for tools (an array when the games were searched for)\n"
			    "  --no-wait     end at once, even in a console window of its own (started from Explorer)\n"
			    "  --help, -h    show this text\n"
			    "  --version     show the plugin version this checker belongs to\n"
			    "\n"
			    "Exit code: {} the plugin would start, {} it would not, {} wrong usage.\n",
			    usage_line, TCMWD_PLUGIN_NAME, TCMWD_PLUGIN_VERSION, exit_would_start, exit_would_not_start,
			    exit_usage);
		}

		// Going through u8string makes the path read the bytes as UTF-8; a path built from a plain
		// std::string would use the system's narrow encoding, which on Windows can differ.
		[[nodiscard]] std::filesystem::path from_utf8(const std::string& a_text)
		{
			return std::filesystem::path{std::u8string{a_text.begin(), a_text.end()}};
		}

		// Returns the exit code so that a caller can report the problem and leave in one
		// statement.
		int usage_error(std::ostream& a_err, std::string_view a_problem)
		{
			a_err << "tcmwd-check: " << a_problem << "\n" << usage_line << "\n";
			return exit_usage;
		}

		[[nodiscard]] std::string utf8(const std::filesystem::path& a_path)
		{
			const auto text = a_path.u8string();
			return {reinterpret_cast<const char*>(text.data()), text.size()};
		}

		[[nodiscard]] int exit_code_of(const CheckReport& a_report)
		{
			// A plugin that would start but leave patches alone is a problem like any other.
			return a_report.all_clear() ? exit_would_start : exit_would_not_start;
		}

		// Every game the search found, each under a line that says which one it is.
		int check_found(const std::vector<FoundGame>& a_games, bool a_json, std::ostream& a_out)
		{
			// An empty search counts as not starting. Otherwise one game with a problem is enough:
			// if the second of three has one, the code becomes 1 and the third cannot turn it
			// back.
			int code = a_games.empty() ? exit_would_not_start : exit_would_start;
			std::string out = a_json ? "[" : "";
			for (std::size_t i = 0; i < a_games.size(); ++i) {
				const auto& game = a_games[i];
				const auto report = run_check({game.folder, std::nullopt});
				if (!report.all_clear()) {
					code = exit_would_not_start;
				}
				if (a_json) {
					auto object = format_json(report, game.found_by);
					// format_json ends its object with a newline; without it the comma that leads
					// the next game follows the closing brace directly.
					object.pop_back();
					out += (i == 0 ? "\n" : ",\n") + object;
				} else {
					out += fmt::format("{}Game {} of {}: {} (found by {})\n", i == 0 ? "" : "\n", i + 1, a_games.size(),
					                   utf8(game.folder), game.found_by);
					out += format_text(report);
				}
			}
			if (a_json) {
				// With no games the text is [] on one line, still a valid array.
				out += a_games.empty() ? "]\n" : "\n]\n";
			}
			a_out << out;
			return code;
		}

		void say_none_found(const std::filesystem::path& a_current, const std::optional<std::filesystem::path>& a_own,
		                    const SearchResult& a_search, std::ostream& a_to)
		{
			// Opens like a line of format_text, written by hand because no report exists to
			// format. When a_own is absent the sentence names the current folder alone.
			std::string text = fmt::format(
			    "[problem] game folder: no game found: neither the current folder ({}){} holds SkyrimSE.exe or "
			    "SkyrimVR.exe, and no game is installed where tcmwd-check looked:\n",
			    utf8(a_current), a_own ? fmt::format(" nor tcmwd-check's own folder ({})", utf8(*a_own)) : "");
			for (const auto& line : a_search.looked) {
				text += fmt::format("  {}\n", line);
			}
			text += "To fix: name the game's folder (the one that holds SkyrimSE.exe or SkyrimVR.exe): tcmwd-check "
			        "\"<game folder>\", or put tcmwd-check in that folder and start it there\n";
			a_to << text;
		}
	} // namespace

	int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err)
	{
		// installed_places is handed over uncalled, so the places are gathered only if the run
		// comes to a search; program_folder is asked at once.
		return run_cli(a_args, a_out, a_err, Surroundings{installed_places, program_folder()});
	}

	int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err,
	            const Surroundings& a_surroundings)
	{
		bool json = false;
		std::optional<std::string> folderArg;
		CheckOptions options;
		for (std::size_t i = 0; i < a_args.size(); ++i) {
			const auto& arg = a_args[i];
			// Help and version end the run where they stand: a faulty argument before them is
			// reported instead, and those after them are not read.
			if (arg == "--help" || arg == "-h") {
				a_out << help_text();
				return exit_would_start;
			}
			if (arg == "--version") {
				a_out << fmt::format("tcmwd-check for {} {}\n", TCMWD_PLUGIN_NAME, TCMWD_PLUGIN_VERSION);
				return exit_would_start;
			}
			if (arg == "--json") {
				json = true;
			} else if (arg == "--no-wait") {
				// Waiting is the program's affair, decided before the arguments are read.
			} else if (arg == "--exe") {
				if (i + 1 == a_args.size() || a_args[i + 1].empty()) {
					return usage_error(a_err, "--exe needs the executable's file name");
				}
				// Steps over the name as well, or the next round would take it for the game
				// folder.
				options.executable = a_args[++i];
			} else if (arg.starts_with("-") && arg != "-") {
				return usage_error(a_err, fmt::format("unknown option {}", arg));
			} else if (folderArg) {
				return usage_error(a_err, "name one game folder only");
			} else {
				folderArg = arg;
			}
		}

		std::error_code error;
		if (folderArg) {
			options.folder = from_utf8(*folderArg);
		} else {
			options.folder = std::filesystem::current_path(error);
			if (error) {
				return usage_error(a_err, fmt::format("the current folder cannot be read: {}", error.message()));
			}
			// A renamed executable is looked for where the player stands; otherwise the game may be
			// where the player stands, beside the checker, or wherever it is installed.
			if (!options.executable && !holds_game_executable(options.folder)) {
				const auto& own = a_surroundings.program_folder;
				if (own && holds_game_executable(*own)) {
					options.folder = *own;
				} else {
					// An empty places function stands for no places, and the search then runs on a
					// default SearchPlaces.
					const auto search = find_games(a_surroundings.places ? a_surroundings.places() : SearchPlaces{});
					if (search.games.empty()) {
						// With --json the explanation goes to the error stream, because the output
						// stream must hold nothing but the array.
						say_none_found(options.folder, own, search, json ? a_err : a_out);
					}
					return check_found(search.games, json, a_out);
				}
			}
		}
		// This overload does not throw: a path that does not exist is neither file nor folder and
		// ends in the usage error below.
		const auto status = std::filesystem::status(options.folder, error);
		if (std::filesystem::is_regular_file(status)) {
			// The executable itself was named: its folder is the game's.
			if (options.executable) {
				return usage_error(a_err, "name either the executable or --exe, not both");
			}
			// Taken before options.folder is cut back to its parent, which loses the name.
			const auto name = options.folder.filename().u8string();
			options.executable = std::string{name.begin(), name.end()};
			// A bare file name has an empty parent path, so a renamed Game.exe given alone is
			// looked for in the folder ".".
			options.folder =
			    options.folder.parent_path().empty() ? std::filesystem::path{"."} : options.folder.parent_path();
		} else if (!std::filesystem::is_directory(status)) {
			return usage_error(a_err, fmt::format("{} is not a folder", folderArg.value_or(".")));
		}

		// A name the plugin looks for anyway is no renamed executable.
		if (options.executable && (*options.executable == "SkyrimSE.exe" || *options.executable == "SkyrimVR.exe")) {
			options.executable.reset();
		}

		const auto report = run_check(options);
		a_out << (json ? format_json(report) : format_text(report));
		return exit_code_of(report);
	}

	bool may_wait(std::span<const std::string> a_args) noexcept
	{
		// Scans for the two words without parsing, so it can be asked before run_cli. An empty
		// list may wait.
		return std::none_of(a_args.begin(), a_args.end(),
		                    [](const std::string& a_arg) { return a_arg == "--json" || a_arg == "--no-wait"; });
	}
} // namespace tcmwd::check
