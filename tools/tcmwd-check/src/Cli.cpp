#include "Cli.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "Check.h"
#include "Output.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view usage_line = "usage: tcmwd-check [--json] [--exe NAME] [GAME_FOLDER]";

		[[nodiscard]] std::string help_text()
		{
			return fmt::format(
			    "{}\n"
			    "\n"
			    "Checks, before you start the game, whether {} {} would load in the game installed in\n"
			    "GAME_FOLDER (default: the current folder). It reads the ProductVersion of SkyrimSE.exe or\n"
			    "SkyrimVR.exe, decides the runtime as the plugin does, opens the address library file the\n"
			    "plugin would open (Data/SKSE/Plugins/...), and looks up every id the plugin needs. It reports\n"
			    "one line per finding, each problem with what to do about it, and where the plugin writes its log.\n"
			    "\n"
			    "  GAME_FOLDER   the folder that holds the game's executable (or the executable itself)\n"
			    "  --exe NAME    check a renamed executable (the game must then be started with SKSE_RUNTIME=NAME)\n"
			    "  --json        write the report as JSON, for tools\n"
			    "  --help, -h    show this text\n"
			    "  --version     show the plugin version this checker belongs to\n"
			    "\n"
			    "Exit code: {} the plugin would start, {} it would not, {} wrong usage.\n",
			    usage_line, TCMWD_PLUGIN_NAME, TCMWD_PLUGIN_VERSION, exit_would_start, exit_would_not_start,
			    exit_usage);
		}

		[[nodiscard]] std::filesystem::path from_utf8(const std::string& a_text)
		{
			return std::filesystem::path{std::u8string{a_text.begin(), a_text.end()}};
		}

		int usage_error(std::ostream& a_err, std::string_view a_problem)
		{
			a_err << "tcmwd-check: " << a_problem << "\n" << usage_line << "\n";
			return exit_usage;
		}
	} // namespace

	int run_cli(std::span<const std::string> a_args, std::ostream& a_out, std::ostream& a_err)
	{
		bool json = false;
		std::optional<std::string> folderArg;
		CheckOptions options;
		for (std::size_t i = 0; i < a_args.size(); ++i) {
			const auto& arg = a_args[i];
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
			} else if (arg == "--exe") {
				if (i + 1 == a_args.size() || a_args[i + 1].empty()) {
					return usage_error(a_err, "--exe needs the executable's file name");
				}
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
		options.folder = folderArg ? from_utf8(*folderArg) : std::filesystem::current_path(error);
		if (error) {
			return usage_error(a_err, fmt::format("the current folder cannot be read: {}", error.message()));
		}
		const auto status = std::filesystem::status(options.folder, error);
		if (std::filesystem::is_regular_file(status)) {
			// The executable itself was named: its folder is the game's.
			if (options.executable) {
				return usage_error(a_err, "name either the executable or --exe, not both");
			}
			const auto name = options.folder.filename().u8string();
			options.executable = std::string{name.begin(), name.end()};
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
		return report.would_start() ? exit_would_start : exit_would_not_start;
	}
} // namespace tcmwd::check
