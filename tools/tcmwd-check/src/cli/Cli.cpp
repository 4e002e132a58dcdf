/*
 * Turns a command line into one run of the checker and its exit code. The arguments are parsed
 * first; a named log file is then read, compared or followed at once, while in the other cases a
 * folder or the surroundings settle which games are meant, and dispatch checks them or reads their
 * logs. Arguments and Choice carry the state between these steps, and a step that returns an exit
 * code has already told the user why. The run_cli without Surroundings wraps the other one,
 * supplies the real ones and puts the output into visible form.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "Hooks/Patches.h"
#include "REL/GameNames.h"
#include "base/Console.h"
#include "base/Files.h"
#include "base/JsonText.h"
#include "base/Program.h"
#include "base/TextPieces.h"
#include "base/Utf8.h"
#include "base/Words.h"
#include "cli/FolderName.h"
#include "cli/GameFolders.h"
#include "cli/ManagedGames.h"
#include "install/Check.h"
#include "install/Checker.h"
#include "install/Report.h"
#include "log/FollowCommand.h"
#include "log/LogCommand.h"
#include "log/LogExitCodes.h"
#include "managers/ModOrganizer.h"
#include "managers/Vortex.h"

namespace tcmwd::check
{
	namespace
	{
#ifdef _WIN32
		// Printed at the top of the help and after each usage error; both add the line end
		// themselves, so the text has none.
		constexpr std::string_view usage_line =
		    "usage: tcmwd-check [--json] [--no-wait] [--exe NAME] [--profile NAME]\n"
		    "                   [GAME_FOLDER]\n"
		    "       tcmwd-check --log [--follow] [--json] [--html FILE] [--no-wait]\n"
		    "                         [GAME_FOLDER]\n"
		    "       tcmwd-check --log-file FILE [--follow | --compare OLD_FILE] [--json]\n"
		    "                         [--html FILE] [--no-wait]";
		// Stands inside a sentence of the help, which adds the full stop after it.
		constexpr std::string_view searched_places = "every game that Steam, GOG and the registry know of, each Mod "
		                                             "Organizer 2\ninstance's as the instance shows it";
		constexpr std::string_view system_options =
		    "  --no-wait    end at once, even in a window of its own (started from\n"
		    "               Explorer or a mod manager, it waits for Enter)\n";
		constexpr std::string_view follow_place =
		    "               Run it in a console you opened (cmd, PowerShell, Windows\n"
		    "               Terminal): a window opened by a double-click is not the place.\n";
#else
		constexpr std::string_view usage_line =
		    "usage: tcmwd-check [--json] [--exe NAME] [--profile NAME] [GAME_FOLDER]\n"
		    "       tcmwd-check --log [--follow] [--json] [--html FILE] [GAME_FOLDER]\n"
		    "       tcmwd-check --log-file FILE [--follow | --compare OLD_FILE] [--json]\n"
		    "                         [--html FILE]";
		constexpr std::string_view searched_places =
		    "every game that Steam (also Flatpak and Snap Steam), Heroic and Lutris know\nof, each Mod Organizer 2 "
		    "instance's as the instance shows it";
		// These texts bring their own line ends, so an empty one leaves no blank line in the help.
		constexpr std::string_view system_options = "";
		constexpr std::string_view follow_place = "";
#endif

		[[nodiscard]] std::string help_text()
		{
			// The values fill the placeholders strictly in order, so moving a passage that holds
			// one means moving its argument too. exit_usage is passed twice, once for checks and
			// once for logs.
			return fmt::format("{}\n"
			                   "\n"
			                   "Checks, before you start the game, whether {} {}\n"
			                   "would load in the game installed in GAME_FOLDER. Without one it checks the\n"
			                   "current folder or its own folder when either holds the game (or lies inside\n"
			                   "it, as Data/SKSE/Plugins does), and otherwise\n"
			                   "{}.\n"
			                   "It reads the game's executable, the script extender's files and the address\n"
			                   "library file the plugin would open, looks up every id the plugin needs, and\n"
			                   "looks at the game's code where the plugin's {} patches go.\n"
			                   "It prints one line per finding, each problem with what to do about it, and\n"
			                   "where the plugin writes its log.\n"
			                   "\n"
			                   "  GAME_FOLDER  the game's folder, its executable, a folder or file inside it,\n"
			                   "               a Steam library (its folder, steamapps or common), or a Mod\n"
			                   "               Organizer 2 instance (its folder, a profile, its mods)\n"
			                   "  --exe NAME   check a renamed executable (start the game with\n"
			                   "               SKSE_RUNTIME=NAME), or SkyrimSE.exe beside SkyrimVR.exe\n"
			                   "  --profile NAME\n"
			                   "               under Mod Organizer 2, check the game through that profile's\n"
			                   "               enabled mods (otherwise the instance's selected profile)\n"
			                   "  --json       write the report as JSON, for tools (an array when several\n"
			                   "               games were checked)\n"
			                   "  --log        read the plugin's log of the game instead: a summary per clip,\n"
			                   "               for animation authors\n"
			                   "  --log-file FILE\n"
			                   "               read that log file (a file named alone, or dropped onto\n"
			                   "               tcmwd-check, is read as a log when it is one: a .log file, or\n"
			                   "               any file whose first line has the form of the log's lines)\n"
			                   "  --compare OLD_FILE\n"
			                   "               say what changed since the run whose log is OLD_FILE (a copy\n"
			                   "               of the log kept from an earlier game start): per clip the\n"
			                   "               triggers mended, broken, failing otherwise, added and gone\n"
			                   "  --html FILE  also write the log's summary as a page with a trigger\n"
			                   "               timeline per clip (compared: what changed beside each); it\n"
			                   "               goes over no file but a page that tcmwd-check wrote, and\n"
			                   "               never over a log it reads\n"
			                   "  --follow     with --log or --log-file: follow the log while the game\n"
			                   "               writes it, each activation, fix-up with failures, the\n"
			                   "               installation and a fatal report said as it completes, and\n"
			                   "               each run's summary when the game starts again; --json writes\n"
			                   "               JSON Lines, --html a page that reloads itself. Ctrl+C stops.\n"
			                   "{}"
			                   "{}"
			                   "  --help, -h   show this text\n"
			                   "  --version    show the plugin version this checker belongs to\n"
			                   "  --           what follows is the game folder, even when it starts with -\n"
			                   "An option's value may also follow it after \"=\": --html=FILE.\n"
			                   "\n"
			                   "Exit code: {} the plugin would start with all its patches, {} any problem (it\n"
			                   "would not start or would leave patches alone, no game was found, or the report\n"
			                   "could not be written), {} wrong usage. Reading logs: {} every log was read,\n"
			                   "{} a log is missing or is not the plugin's, {} wrong usage; comparing two\n"
			                   "logs the same, whatever changed.\n",
			                   usage_line, TCMWD_PLUGIN_NAME, TCMWD_PLUGIN_VERSION, searched_places,
			                   number_in_words(Hooks::kPatchCount), follow_place, system_options, exit_would_start,
			                   exit_would_not_start, exit_usage, exit_logs_read, exit_log_problem, exit_usage);
		}

		int usage_error(std::ostream& a_err, std::string_view a_problem)
		{
			// The problem comes first and the usage after it. The returned code lets a caller
			// refuse the command line in a single return statement.
			a_err << "tcmwd-check: " << a_problem << "\n" << usage_line << "\n";
			return exit_usage;
		}

		[[nodiscard]] int exit_code_of(const CheckReport& a_report)
		{
			// A plugin that would start but leave patches alone is a problem like any other.
			return a_report.all_clear() ? exit_would_start : exit_would_not_start;
		}

		// Every game found, each under a line that says which one it is, and a line that sums them up.
		int check_found(const std::vector<FoundGame>& a_games, bool a_json, std::ostream& a_out)
		{
			// Games that would not start are not counted but worked out at the end: of 5 games
			// with 3 starting and 1 partly, 5 - 3 - 1 = 1 would not.
			std::size_t starting = 0;
			std::size_t partly = 0; // would start, but leave patches alone
			std::string out;
			auto array = nlohmann::ordered_json::array();
			for (std::size_t i = 0; i < a_games.size(); ++i) {
				const auto& game = a_games[i];
				// No executable name is passed on, because a run with --exe gets neither a list of
				// near games nor a search; dispatch checks its one folder directly.
				const auto report = run_check({game.folder, std::nullopt, game.found_by, game.prefix, game.managed});
				if (report.all_clear()) {
					++starting;
				} else if (report.would_start()) {
					++partly;
				}
				if (a_json) {
					// The result is an array even when one game or none was found; only the single
					// check at the end of dispatch writes a lone report through format_json.
					array.push_back(report_json(report, game.found_by));
				} else {
					out += fmt::format("{}Game {} of {}:\n", i == 0 ? "" : "\n", i + 1, a_games.size());
					out += format_text(report);
				}
			}
			if (a_json) {
				out = dump_json(array);
			} else if (a_games.size() > 1) {
				// A single game needs no summing up, as its own report says it all.
				out += fmt::format("\n{} games: {} would start, {}{} would not\n", a_games.size(), starting,
				                   partly == 0 ? "" : fmt::format("{} would start but leave patches alone, ", partly),
				                   a_games.size() - starting - partly);
			}
			a_out << out;
			// With no games, 0 starting would equal 0 found and look like success, so the empty
			// list is ruled out first.
			return !a_games.empty() && starting == a_games.size() ? exit_would_start : exit_would_not_start;
		}

		// a_near says what was looked at before the installed games.
		void say_none_found(std::string_view a_near, const SearchResult& a_search, std::ostream& a_to)
		{
			// a_near is set into the middle of the sentence, so looked_first has to be a clause
			// without a full stop, such as "X is a mod's folder".
			std::string text = fmt::format(
			    "[problem] game folder: no game found: {}, and no game is installed where tcmwd-check looked:\n",
			    a_near);
			// Each place searched gets a line, so the player can see whether the one expected was
			// among them.
			for (const auto& line : a_search.looked) {
				text += fmt::format("  {}\n", line);
			}
			text += fmt::format("To fix: name the game's folder (the one that holds {} or {}): tcmwd-check "
			                    "\"<game folder>\", or put tcmwd-check in that folder and start it there\n",
			                    REL::game::se_executable, REL::game::vr_executable);
			a_to << text;
		}
		// What the arguments ask for.
		struct Arguments
		{
			// Filled by parse_arguments and completed by the choose functions. folder is the name
			// as typed, options.folder the path made from it later. log is set by --log but also
			// by --log-file, --html and --compare.
			bool json{false};
			std::optional<std::string> folder;
			CheckOptions options;
			bool log{false};
			std::optional<std::string> log_file;
			std::optional<std::string> profile; // the Mod Organizer profile to check through
			LogOptions log_options;
		};

		// The options that take a value, as "--html FILE" or "--html=FILE".
		constexpr std::array<std::string_view, 5> value_options{"--exe", "--profile", "--log-file", "--html",
		                                                        "--compare"};
		// The options that take none.
		constexpr std::array<std::string_view, 7> flag_options{"--json", "--log", "--follow", "--no-wait",
		                                                       "--help", "-h",    "--version"};

		[[nodiscard]] bool is_one_of(std::string_view a_arg, std::span<const std::string_view> a_options)
		{
			// Only whole names match, so a shortened option such as "--comp" ends up as an unknown
			// option.
			return std::find(a_options.begin(), a_options.end(), a_arg) != a_options.end();
		}

		// The value of an option that takes one; an option given twice is refused, not one value
		// silently dropped.
		[[nodiscard]] std::optional<int> take_value(std::string_view a_option, const std::string& a_value,
		                                            Arguments& a_args, std::ostream& a_err)
		{
			// Names both values in the message and hands back the usage exit code, which
			// take_value returns as its own result.
			const auto twice = [&](std::string_view a_first) {
				return usage_error(a_err, fmt::format("{} is given twice ({} and {}): give it once", a_option,
				                                      visible_field(a_first), visible_field(a_value)));
			};
			// The two names that are not paths are kept as text and leave the function early. An
			// empty result means the value was taken, a number ends the run.
			if (a_option == "--exe") {
				if (a_args.options.executable) {
					return twice(*a_args.options.executable);
				}
				a_args.options.executable = a_value;
				return std::nullopt;
			}
			if (a_option == "--profile") {
				if (a_args.profile) {
					return twice(*a_args.profile);
				}
				a_args.profile = a_value;
				return std::nullopt;
			}
			// What is left are the three options that name a file, so the value has to convert to
			// a path before any of them stores it.
			const auto file = path_from_utf8(a_value);
			if (!file) {
				return usage_error(
				    a_err, fmt::format("{} is not a file name (the name is not valid text)", visible_field(a_value)));
			}
			// Each of these options is about a log, so "--html page.html" alone works as if --log
			// stood beside it.
			a_args.log = true;
			if (a_option == "--html") {
				if (a_args.log_options.page) {
					return twice(utf8(*a_args.log_options.page));
				}
				a_args.log_options.page = *file;
			} else if (a_option == "--compare") {
				if (a_args.log_options.compare) {
					return twice(utf8(*a_args.log_options.compare));
				}
				a_args.log_options.compare = *file;
			} else {
				if (a_args.log_file) {
					return twice(*a_args.log_file);
				}
				// Kept as text, not as the path just made, because run_cli treats it like a plain
				// name from the command line and converts it there.
				a_args.log_file = a_value;
			}
			return std::nullopt;
		}

		// Reads the arguments into a_args; the exit code when they are all the answer (help, the
		// version, wrong usage).
		[[nodiscard]] std::optional<int> parse_arguments(std::span<const std::string> a_list, Arguments& a_args,
		                                                 std::ostream& a_out, std::ostream& a_err)
		{
			bool optionsEnd = false;
			for (std::size_t i = 0; i < a_list.size(); ++i) {
				const auto& arg = a_list[i];
				// A lone "-" counts as a name, not an option, and so does whatever follows "--".
				const bool option = !optionsEnd && arg.starts_with("-") && arg != "-";
				// "--html=page.html": the option and its value in one argument.
				const auto equals = option && arg.starts_with("--") ? arg.find('=') : std::string::npos;
				// Only the first "=" splits: "--html=a=b.html" gives the name "--html" and the
				// value "a=b.html". Arguments with one dash are not split, so "-h=x" is an unknown
				// option.
				const std::string name = equals == std::string::npos ? arg : arg.substr(0, equals);
				// Catches "--json=1", which would otherwise pass as "--json" with its value
				// ignored. An unknown "--foo=1" goes on to the unknown option error below.
				if (equals != std::string::npos && is_one_of(name, flag_options)) {
					return usage_error(a_err, fmt::format("{} takes no value ({})", name, visible_field(arg)));
				}
				// Answered as soon as it is reached, so the order counts: a wrong option before
				// --help is still refused, one after it is not looked at.
				if (option && (name == "--help" || name == "-h")) {
					a_out << help_text();
					return exit_would_start;
				}
				if (option && name == "--version") {
					a_out << fmt::format("tcmwd-check for {} {}\n", TCMWD_PLUGIN_NAME, TCMWD_PLUGIN_VERSION);
					return exit_would_start;
				}
				if (option && name == "--") {
					// The marker itself is used up here and does not become the folder's name.
					optionsEnd = true;
				} else if (option && name == "--json") {
					a_args.json = true;
				} else if (option && name == "--log") {
					a_args.log = true;
				} else if (option && name == "--follow") {
					a_args.log_options.follow = true;
				} else if (option && is_one_of(name, value_options)) {
					const bool joined = equals != std::string::npos;
					// The separate form takes the next argument as it stands, even one that starts
					// with a dash. An option at the very end gets an empty value.
					const auto value = joined                  ? arg.substr(equals + 1)
					                   : i + 1 < a_list.size() ? a_list[i + 1]
					                                           : std::string{};
					// One test covers "--html=", an empty argument after the option and an option
					// with nothing behind it.
					if (value.empty()) {
						return usage_error(a_err,
						                   name == "--exe"       ? std::string{"--exe needs the executable's file name"}
						                   : name == "--profile" ? std::string{"--profile needs the profile's name"}
						                                         : fmt::format("{} needs a file name", name));
					}
					// The value was an argument of its own and is skipped here; without this it
					// would be read again as the game folder.
					if (!joined) {
						++i;
					}
					if (const auto code = take_value(name, value, a_args, a_err)) {
						return code;
					}
				} else if (option && name == "--no-wait") {
					// Waiting is the program's affair, decided before the arguments are read.
				} else if (option) {
					return usage_error(a_err, fmt::format("unknown option {}", visible_field(name)));
				} else if (a_args.folder) {
					// Tested before the empty name below, so a second name is reported as one too
					// many even when it is empty.
					return usage_error(a_err, fmt::format("two names are given ({} and {}) where one is taken: name "
					                                      "one game folder, or one log file",
					                                      visible_field(*a_args.folder), visible_field(arg)));
				} else if (arg.empty()) {
					// An empty name often comes from a script variable that was not set, so it is
					// refused instead of being taken for the current folder.
					return usage_error(a_err, "the game folder's name is empty (\"\"): name the folder, or none to "
					                          "check the current one");
				} else {
					a_args.folder = arg;
				}
			}
			return std::nullopt;
		}

		// The games to check or whose logs to read, as the folder named or the surroundings give them.
		struct Choice
		{
			// dispatch reads the two members together. With looked_first set it searches the
			// installed games and leaves near aside; with only near filled it takes those games;
			// with neither it takes options.folder as it is.
			std::vector<FoundGame> near;
			// What was looked at before the installed games are searched; absent when they are not.
			std::optional<std::string> looked_first;
		};

		// What a folder of a mod manager is, as the player is told.
		[[nodiscard]] std::string part_words(const InstanceAround& a_around, std::string_view a_shown)
		{
			// Names from the disk and the command line, each one field of its line.
			const auto shown = visible_field(a_shown);
			const auto instance = visible_field(utf8(a_around.instance));
			// Absent when the folder is the profiles folder itself and not one profile; the text
			// chosen below depends on it.
			const std::optional<std::string> name =
			    a_around.name ? std::optional{visible_field(*a_around.name)} : std::nullopt;
			// Each case gives a clause without a full stop, since choose_managed sets it into
			// notes and into looked_first.
			switch (a_around.part) {
			case InstancePart::instance:
				return fmt::format("{} is a {} instance", shown, mod_organizer_name);
			case InstancePart::profiles:
				return name ? fmt::format("{} is {}the profile {} of the {} instance {}", shown,
				                          a_around.inside ? "in " : "", *name, mod_organizer_name, instance)
				            : fmt::format("{} is the profiles folder of the {} instance {}", shown, mod_organizer_name,
				                          instance);
			case InstancePart::mods:
				return fmt::format("{} is the mods folder of the {} instance {}", shown, mod_organizer_name, instance);
			case InstancePart::mod:
				return fmt::format("{} is {}the mod {} of the {} instance {}", shown, a_around.inside ? "in " : "",
				                   name.value_or(""), mod_organizer_name, instance);
			case InstancePart::overwrite:
				return fmt::format("{} is {}the overwrite folder of the {} instance {}", shown,
				                   a_around.inside ? "in " : "", mod_organizer_name, instance);
			}
			return {};
		}

		// A mod manager's folder named or stood in: said to be what it is, with the game it serves
		// checked instead (as an instance shows it), or the installed games when it names none. Nothing
		// in it is ever advised to be moved. True when the folder is a manager's.
		bool choose_managed(const Surroundings& a_surroundings, const Arguments& a_args, std::string_view a_shown,
		                    Choice& a_choice, std::ostream& a_to)
		{
			// Returns true only after filling a_choice, with either the instance's game in near or
			// a reason to search in looked_first. Notes go to a_to, for which the callers pass the
			// error stream under --json so that the output stays pure JSON.
			const auto& folder = a_args.options.folder;
			// The owner is sought in three widening steps, each tried only when the one before
			// found nothing: from the folder alone, from an instance above it, from the instances
			// known on this computer.
			auto around = instance_around(folder);
			if (!around) {
				// An instance a few levels up whose settings name a mods folder of another name inside it
				// (mod_directory=%BASE_DIR%/mymods): a mod's SKSE/Plugins lies four levels below it.
				std::vector<ModOrganizerInstance> above;
				// Made normal first because parent_path only cuts the last part off: from "a/b/.."
				// it would give "a/b", which is a step down and not up.
				auto up = folder.lexically_normal();
				// Starting in mymods/Some Mod/SKSE/Plugins, the fourth step up is the instance, so
				// five levels leave one to spare. The walk also ends at the root, where no
				// relative part remains.
				for (int level = 0; level < 5 && up.has_relative_path(); ++level) {
					up = up.parent_path();
					if (is_mod_organizer_instance(up)) {
						if (auto read = read_mod_organizer_instance(up, std::nullopt)) {
							above.push_back(std::move(*read));
						}
						// The nearest instance ends the walk even when its settings could not be
						// read; one further up is not tried in its place.
						break;
					}
				}
				if (!above.empty()) {
					around = instance_around(folder, above);
				}
			}
			if (!around && a_surroundings.places) {
				std::vector<ModOrganizerInstance> known;
				// Read without a profile, since at this point the only question is which instance
				// the folder belongs to. An instance that cannot be read is left out.
				for (const auto& instance : known_instances(a_surroundings.places(), {})) {
					if (auto read = read_mod_organizer_instance(instance, std::nullopt)) {
						known.push_back(std::move(*read));
					}
				}
				around = instance_around(folder, known);
			}
			if (!around) {
				// Asked only after all three searches for an instance have failed, so an instance
				// wins over a staging folder.
				if (const auto staging = vortex_staging_around(folder)) {
					// For the staging folder itself the clause ends after its name; for a folder
					// inside it the words "in" and the staging folder's path are added.
					a_choice.looked_first = fmt::format(
					    "{} is {}{}'s staging folder{}", visible_field(a_shown), *staging == folder ? "" : "in ",
					    vortex_name, *staging == folder ? "" : fmt::format(", {}", visible_field(utf8(*staging))));
					a_to << fmt::format(
					    "[note] game folder: {} (it holds __vortex_staging_folder): {} deploys the mods "
					    "there into the game's Data, and nothing in it is to be moved by hand; "
					    "tcmwd-check checks the games installed on this computer instead\n",
					    *a_choice.looked_first, vortex_name);
					return true;
				}
				// Nothing has been put into a_choice or written at this point, so the caller can
				// go on as if it had not asked.
				return false;
			}
			// A profile named by its folder is the one to check, unless --profile names another.
			auto profile = a_args.profile;
			// The order of precedence is --profile, then the profile whose folder was named. If
			// neither is there, profile stays empty and the choice is left to the instance.
			if (!profile && around->part == InstancePart::profiles && around->name) {
				profile = around->name;
			}
			const auto words = part_words(*around, a_shown);
			// Read anew because the reads above were made without a profile, while the game has to
			// be seen through the one just settled.
			const auto instance = read_mod_organizer_instance(around->instance, profile);
			std::vector<std::string> problems;
			auto game = instance ? instance_game(*instance, instance_words(*instance), problems) : std::nullopt;
			// Told whether or not a game came out of it, so a partly usable instance is not passed
			// over in silence.
			for (const auto& problem : problems) {
				a_to << fmt::format("[note] mod manager: {}\n", visible_field(problem));
			}
			if (!game) {
				// Setting looked_first is what sends dispatch to the installed games. The same
				// clause returns in say_none_found if that search finds nothing either.
				a_choice.looked_first = fmt::format("{}, whose game folder is not found", words);
				a_to << fmt::format("[note] game folder: {}: a mod manager keeps it, and its game folder is not found; "
				                    "tcmwd-check checks the games installed on this computer instead\n",
				                    words);
				return true;
			}
			a_to << fmt::format("[note] game folder: {}: a mod manager keeps it, and the game sees it only through "
			                    "the manager; tcmwd-check checks the game the instance manages as the instance shows "
			                    "it, nothing in the instance is to be moved by hand\n",
			                    words);
			// Exactly one game, with looked_first left absent, so dispatch checks this one and
			// takes over its prefix and managed data.
			a_choice.near = {std::move(*game)};
			return true;
		}

		// Named a mod's folder, the player is told so and the installed games are checked.
		void say_mod_folder(const Arguments& a_args, Choice& a_choice, std::ostream& a_to)
		{
			// Looked for only when no game lies in or above the folder, so a mod's folder inside a
			// real game does not hide that game. a_args.folder is read below without a test, so
			// this may be called only when a folder was named.
			const auto mod = a_choice.near.empty() ? mod_folder_around(a_args.options.folder) : std::nullopt;
			if (!mod) {
				return;
			}
			// levels is 0 when the folder named is the mod's own; otherwise the mod's folder is
			// added so the player sees which one was meant.
			a_choice.looked_first = mod->levels == 0
			                            ? fmt::format("{} is a mod's folder", visible_field(*a_args.folder))
			                            : fmt::format("{} lies in a mod's folder, {}", visible_field(*a_args.folder),
			                                          visible_field(utf8(mod->folder)));
			a_to << fmt::format(
			    "[note] game folder: {}, as a mod manager keeps it: it holds SKSE/Plugins/{}.dll and no "
			    "game lies above it; the game sees it only through the mod manager, so tcmwd-check "
			    "checks the games installed on this computer instead\n",
			    *a_choice.looked_first, TCMWD_PLUGIN_NAME);
		}

		// A folder named: the game in it, or above it, or the games installed when it is a mod's.
		[[nodiscard]] std::optional<int> choose_named(const Surroundings& a_surroundings, Arguments& a_args,
		                                              Choice& a_choice, std::ostream& a_out, std::ostream& a_err)
		{
			auto& options = a_args.options;
			const auto named = path_from_utf8(*a_args.folder);
			if (!named) {
				return usage_error(a_err, fmt::format("{} is not a folder (the name is not valid text)",
				                                      visible_field(*a_args.folder)));
			}
			options.folder = plain_folder(*named);
			options.chosen_by = "the folder named on the command line";
			// The form with an error code does not throw. A path that is missing or cannot be
			// queried is then neither file nor directory and ends in the "is not a folder"
			// message.
			std::error_code error;
			const auto status = std::filesystem::status(options.folder, error);
			if (std::filesystem::is_regular_file(status)) {
				// A file stands for its folder; the game's executable is also the one to check.
				const auto file = utf8(options.folder.filename());
				// options.folder still holds the file's path here and is replaced on the next
				// line, which is why the file's name was taken before. A file without a parent in
				// its path stands for ".".
				auto folder = folder_above(options.folder);
				options.folder = folder && !folder->empty() ? *folder : std::filesystem::path{"."};
				if (is_game_executable_name(file)) {
					// Both would set options.executable, and neither has a better claim than the
					// other.
					if (options.executable) {
						return usage_error(a_err, "name either the executable or --exe, not both");
					}
					options.executable = file;
					options.chosen_by = "the folder of the executable named on the command line";
				} else {
					options.chosen_by = "the folder of the file named on the command line";
				}
			} else if (!std::filesystem::is_directory(status)) {
				return usage_error(a_err, fmt::format("{} is not a folder", visible_field(*a_args.folder)));
			}
			// The order of the tests matters: choose_managed writes notes, so it runs last. A
			// folder that holds the game's executable is checked as a game even when it lies
			// within a mod manager's instance.
			if (!options.executable && !holds_game_executable(options.folder) &&
			    choose_managed(a_surroundings, a_args, *a_args.folder, a_choice, a_args.json ? a_err : a_out)) {
				return std::nullopt;
			}
			if (!options.executable) {
				// near may stay empty. Unless say_mod_folder then sets looked_first, dispatch
				// checks the named folder itself and the report says what is wrong with it.
				a_choice.near = game_folders_near(options.folder, options.chosen_by, *a_args.folder);
				say_mod_folder(a_args, a_choice, a_args.json ? a_err : a_out);
			}
			return std::nullopt;
		}

		// No folder named: the game may be where the player stands, beside the checker, or wherever it
		// is installed. A renamed executable is looked for where the player stands.
		[[nodiscard]] std::optional<int> choose_around(const Surroundings& a_surroundings, Arguments& a_args,
		                                               Choice& a_choice, std::ostream& a_out, std::ostream& a_err)
		{
			auto& options = a_args.options;
			std::error_code error;
			// The folder is worthless when error is set, so the test below must come before any
			// use of it.
			options.folder = plain_folder(working_folder(error));
			if (error) {
				return usage_error(a_err, fmt::format("the current folder cannot be read: {}", error.message()));
			}
			options.chosen_by = "the current folder";
			// near and looked_first both stay empty, so dispatch looks for the renamed executable
			// in the current folder and nowhere else.
			if (options.executable) {
				return std::nullopt;
			}
			// The checker's own folder may be unknown; each later use of own tests for that.
			const auto own = a_surroundings.program_folder ? std::optional{plain_folder(*a_surroundings.program_folder)}
			                                               : std::nullopt;
			auto& near = a_choice.near;
			// A portable instance: the current folder, or the checker's own, holds ModOrganizer.ini.
			for (const auto& [folder, how] :
			     {std::pair{std::optional{options.folder}, std::string{"the current folder"}},
			      std::pair{own, std::string{"tcmwd-check's own folder"}}}) {
				// The current folder is tried before the checker's own. One that holds the game's
				// executable is passed over here and picked up by the plain search below, even if
				// it is an instance as well.
				if (folder && !holds_game_executable(*folder) && is_mod_organizer_instance(*folder)) {
					// Works on a copy: if choose_managed declines, options.folder must still be
					// the current folder for the searches that follow.
					Arguments instanceArgs = a_args;
					instanceArgs.options.folder = *folder;
					const auto shown = fmt::format("{}, {}", how, utf8(*folder));
					if (choose_managed(a_surroundings, instanceArgs, shown, a_choice, a_args.json ? a_err : a_out)) {
						return std::nullopt;
					}
				}
			}
			// Direct hits go before searches: the current folder, then the checker's own, then
			// what game_folders_near finds from the current folder, and from the checker's own
			// last.
			if (holds_game_executable(options.folder)) {
				near = {{options.folder, options.chosen_by}};
			} else if (own && holds_game_executable(*own)) {
				near = {{*own, "tcmwd-check's own folder"}};
			} else if (near = game_folders_near(options.folder, options.chosen_by, utf8(options.folder));
			           near.empty() && own) {
				// Reached only when the search from the current folder, made in the condition
				// above, has left near empty.
				near = game_folders_near(*own, "tcmwd-check's own folder", utf8(*own));
			}
			if (near.empty()) {
				// With both searches empty-handed this sets looked_first, and dispatch turns to
				// the installed games. The words name the folders tried and how far up the search
				// went.
				a_choice.looked_first = fmt::format(
				    "neither the current folder ({}){} holds {} or {} (nor does a folder up to {} levels above)",
				    visible_field(utf8(options.folder)),
				    own ? fmt::format(" nor tcmwd-check's own folder ({})", visible_field(utf8(*own))) : "",
				    REL::game::se_executable, REL::game::vr_executable, levels_up);
			}
			return std::nullopt;
		}

		// The lines of a log followed go out as they come.
		[[nodiscard]] FollowOutput follow_output(const Surroundings& a_surroundings, std::ostream& a_out)
		{
			// A live output given by the surroundings is preferred, because it does not pass
			// through a stream that may hold text back.
			if (a_surroundings.live_output) {
				return FollowOutput{a_surroundings.live_output};
			}
			// The function keeps a reference to a_out, so the stream has to outlive the
			// FollowOutput. It flushes after each text so that a line shows at once, and returns
			// false once the stream has failed.
			return FollowOutput{[&a_out](std::string_view a_text) {
				a_out << a_text;
				a_out.flush();
				return static_cast<bool>(a_out);
			}};
		}

		int read_games(std::span<const FoundGame> a_games, const LogOptions& a_options,
		               const Surroundings& a_surroundings, std::ostream& a_out, std::ostream& a_err)
		{
			// Reading once writes straight to a_out; only following needs an output that shows
			// each line as it comes.
			if (!a_options.follow) {
				return read_game_logs(a_games, a_options, a_out, a_err);
			}
			auto output = follow_output(a_surroundings, a_out);
			return follow_game_logs(a_games, a_options, output, a_err);
		}

		// The check, or the log command, of the games chosen.
		int dispatch(Arguments& a_args, const Choice& a_choice, const Surroundings& a_surroundings, std::ostream& a_out,
		             std::ostream& a_err)
		{
			if (a_choice.looked_first) {
				// Asked for once and used for both the games and the instances, so the two
				// searches work from the same places.
				const auto places = a_surroundings.places ? a_surroundings.places() : SearchPlaces{};
				auto found = find_games(places);
				std::vector<std::string> instances;
				// Done before the list is tested for being empty, so that the test, the check and
				// the log reading all see the games as the instances leave them.
				lay_instances_over(found.games, known_instances(places, found.games), a_args.profile, instances);
				if (found.games.empty()) {
					// With no game to check, the lines about instances join the list of places
					// looked at and are printed there instead of as notes.
					found.looked.insert(found.looked.end(), instances.begin(), instances.end());
					say_none_found(*a_choice.looked_first, found, a_args.json ? a_err : a_out);
				} else {
					// An instance that could not be used is named before the games checked without it.
					for (const auto& line : instances) {
						(a_args.json ? a_err : a_out) << fmt::format("[note] mod manager: {}\n", line);
					}
				}
				// Also run when the list is empty: check_found then gives the exit code for a
				// problem and, under --json, still writes a valid empty array.
				return a_args.log ? read_games(found.games, a_args.log_options, a_surroundings, a_out, a_err)
				                  : check_found(found.games, a_args.json, a_out);
			}
			const auto& near = a_choice.near;
			// Several games can come from one folder, as with a Steam library; they are reported
			// one after the other like installed ones.
			if (near.size() > 1) {
				return a_args.log ? read_games(near, a_args.log_options, a_surroundings, a_out, a_err)
				                  : check_found(near, a_args.json, a_out);
			}
			auto& options = a_args.options;
			if (near.size() == 1) {
				// The game may lie above the folder that was named, so folder and chosen_by move
				// to where it was found. When near is empty, options stays as the choose functions
				// left it.
				options.folder = near.front().folder;
				options.chosen_by = near.front().found_by;
				options.prefix = near.front().prefix;
				options.managed = near.front().managed;
			}
			// The log of a game named rather than searched lies in the prefix its launcher names, when
			// one does; the check itself searches nothing when it has its game.
			if (a_args.log && !options.prefix && !options.managed && a_surroundings.places) {
				options.prefix = launcher_prefix(a_surroundings.places(), options.folder);
			}
			if (a_args.log) {
				// Handed over only on this path, since --exe always leads to a single folder and
				// not to a list of games.
				a_args.log_options.executable = options.executable;
				const std::vector<FoundGame> game{{options.folder, options.chosen_by, options.prefix, options.managed}};
				return read_games(game, a_args.log_options, a_surroundings, a_out, a_err);
			}
			const auto report = run_check(options);
			a_out << (a_args.json ? format_json(report) : format_text(report));
			return exit_code_of(report);
		}
	} // namespace

	// Names from the disk, the arguments and whatever a log holds reach the terminal without a
	// control character: the JSON has them escaped already, and the text shows them.
	int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err)
	{
		// The report goes on in pieces as it is written: a summary of a long log is never held whole
		// as text.
		TextPieces pieces{[&a_out](std::string_view a_piece) {
			// visible_text judges each piece by itself, so a piece has to end on a whole
			// character; one cut in two would show as U+FFFD.
			a_out << visible_text(a_piece);
			return static_cast<bool>(a_out);
		}};
		std::ostream out{&pieces};
		// Errors are held back until the run is over and so come after the whole report.
		std::ostringstream err;
		// A log followed goes to the terminal line by line, in the same visible form.
		const auto live = [](std::string_view a_text) { return write_text(Stream::out, visible_text(a_text)); };
		// The real places, program folder and terminal are bound only here. The overload takes
		// them as an argument, so it can also be run with made-up surroundings and plain streams.
		const int code = run_cli(a_args, out, err, Surroundings{installed_places, program_folder(), live});
		// Comes after the run has written its last text and before the errors go out, so the
		// report stands complete ahead of them.
		pieces.finish();
		a_err << visible_text(err.str());
		return code;
	}

	int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err,
	            const Surroundings& a_surroundings)
	{
		Arguments args;
		// A code here may mean success as well, as after --help or --version; either way the
		// answer is already written.
		if (const auto code = parse_arguments(a_args, args, a_out, a_err)) {
			return *code;
		}
		// Copied after parsing because --json may stand anywhere on the line, and the log
		// functions are given only log_options.
		args.log_options.json = args.json;
		// Can be judged only once all arguments are read. "--follow --html page.html" passes,
		// since --html has set log too.
		if (args.log_options.follow && !args.log) {
			return usage_error(a_err, "--follow follows the plugin's log: name --log or --log-file with it");
		}
		if (args.log_options.follow && args.log_options.compare) {
			return usage_error(a_err, "--follow compares each run with the one before it already: give --follow or "
			                          "--compare, not both");
		}
		// --log-file wins over the plain name. Only a plain name has to pass names_log_file; a
		// file given with --log-file is taken at its word.
		const auto namedFile = args.log_file ? args.log_file : args.folder;
		const auto namedPath = namedFile ? path_from_utf8(*namedFile) : std::nullopt;
		if (args.log_file || (namedPath && names_log_file(*namedPath))) {
			// Without this test the folder would be dropped unseen, as the log file alone decides
			// the path from here on.
			if (args.log_file && args.folder) {
				return usage_error(a_err, "name either a game folder or --log-file, not both");
			}
			if (!namedPath) {
				return usage_error(a_err,
				                   fmt::format("{} is not a file name (the name is not valid text)", *args.log_file));
			}
			// At most one of compare and follow is set, as the two together were refused above, so
			// the order of these branches does not matter.
			if (args.log_options.compare) {
				return compare_log_files(*namedPath, args.log_options, a_out, a_err);
			}
			if (args.log_options.follow) {
				auto output = follow_output(a_surroundings, a_out);
				return follow_log_file(*namedPath, args.log_options, output, a_err);
			}
			return read_log_file(*namedPath, args.log_options, a_out, a_err);
		}
		// Each run that names a log file has returned by now, so --compare has no newer log to set
		// against the old one.
		if (args.log_options.compare) {
			return usage_error(a_err, "--compare needs the new run's log: --log-file FILE --compare OLD_FILE");
		}

		Choice choice;
		// With a folder named, only that folder decides; without one, the surroundings do. Either
		// function fills choice and args.options, both of which dispatch needs.
		const auto code = args.folder ? choose_named(a_surroundings, args, choice, a_out, a_err)
		                              : choose_around(a_surroundings, args, choice, a_out, a_err);
		if (code) {
			// The refusal has already been written to a_err.
			return *code;
		}
		return dispatch(args, choice, a_surroundings, a_out, a_err);
	}

	bool may_wait(std::span<const std::string> a_args) noexcept
	{
		// Works on the raw arguments and so needs no parsing first. Only whole arguments match,
		// wherever they stand, and an empty list allows the wait, as when the program is started
		// by a double-click.
		return std::none_of(a_args.begin(), a_args.end(), [](const std::string& a_arg) {
			return a_arg == "--json" || a_arg == "--no-wait" || a_arg == "--follow";
		});
	}
} // namespace tcmwd::check
