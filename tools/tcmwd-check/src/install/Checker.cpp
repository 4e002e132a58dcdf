/*
 * Runs the steps of the check one after another and gathers what they return into a single
 * CheckReport. A Run object holds the report together with the shared listings, the search for
 * misplaced files and the view of Data, and its add overloads sort each step's output into the
 * right list. Steps that need the game's version are passed over when the executable gives none;
 * the plugin, archive and verdict steps run regardless. locate_log takes a shorter way through the
 * same steps and builds no report.
 */
#include "install/Checker.h"

#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "REL/AddressLibraryNames.h"
#include "base/Files.h"
#include "base/Listings.h"
#include "base/Utf8.h"
#include "install/CodeCheck.h"
#include "install/DataView.h"
#include "install/ExecutableStep.h"
#include "install/ExtenderStep.h"
#include "install/LibraryStep.h"
#include "install/LogPlaceStep.h"
#include "install/Misplaced.h"
#include "install/PluginStep.h"
#include "install/Verdict.h"
#include "managers/Vortex.h"

namespace tcmwd::check
{
	namespace
	{
		// The report and what its steps pass along that it does not keep.
		class Run
		{
		public:
			// _search and _data are built from _listings, so that member has to stay declared
			// before them. It is a reference: the listings must outlive the Run.
			Run(const CheckOptions& a_options, Listings& a_listings)
			    : _listings(a_listings), _search(_listings), _data(_listings, a_options.managed)
			{
				_report.folder = a_options.folder;
				_report.chosen_by = a_options.chosen_by;
				_report.managed = a_options.managed;
			}

			void add(ReportLine a_line) { _report.findings.push_back(std::move(a_line)); }

			void add(std::vector<ReportLine> a_lines)
			{
				std::move(a_lines.begin(), a_lines.end(), std::back_inserter(_report.findings));
			}

			// The files found nowhere are kept apart from the report, because the archive step
			// later asks for them through found_nowhere().
			void add(MisplacedFindings a_misplaced)
			{
				std::move(a_misplaced.found.begin(), a_misplaced.found.end(), std::back_inserter(_report.misplaced));
				std::move(a_misplaced.found_nowhere.begin(), a_misplaced.found_nowhere.end(),
				          std::back_inserter(_foundNowhere));
			}

			CheckReport& report() noexcept { return _report; }
			Listings& listings() noexcept { return _listings; }
			MisplacedSearch& search() noexcept { return _search; }
			DataView& data() noexcept { return _data; }
			const std::vector<std::string>& found_nowhere() const noexcept { return _foundNowhere; }

		private:
			CheckReport _report;
			Listings& _listings;
			MisplacedSearch _search;
			DataView _data; // Data as the game sees it: under a mod manager, its enabled mods laid over it
			std::vector<std::string> _foundNowhere; // the files missing that no misplaced copy stands in for
		};

		// The executable's name, as the words for a file that belongs beside it say it.
		[[nodiscard]] std::string executable_shown(const CheckReport& a_report)
		{
			return a_report.executable.value_or("the game's executable");
		}
	} // namespace

	CheckReport run_check(const CheckOptions& a_options)
	{
		// These listings live until the inner call has returned its report by value.
		Listings listings{a_options.folder};
		return run_check(a_options, listings);
	}

	CheckReport run_check(const CheckOptions& a_options, Listings& a_listings)
	{
		Run run{a_options, a_listings};
		auto& report = run.report();
		run.add({"game folder", Severity::ok,
		         a_options.chosen_by.empty() ? visible_field(utf8(a_options.folder))
		                                     : fmt::format("{} ({})", visible_field(utf8(a_options.folder)),
		                                                   visible_field(a_options.chosen_by))});
		// Vortex links or copies its mods' files into Data: they are the game's files as they are.
		if (const auto mark = vortex_deployment_mark(a_options.folder)) {
			run.add({"game folder", Severity::note,
			         fmt::format("{} deploys its mods into this game (it left {} here): their files are checked where "
			                     "it put them; install, remove or move them with {}, never by hand",
			                     vortex_name, visible_field(*mark), vortex_name)});
		}

		// The name, the version text and the lines are moved out of the result, but its game stays
		// in place and is used until the end of the function.
		auto executable = check_executable(a_options, run.listings());
		report.executable = std::move(executable.name);
		report.product_version_text = std::move(executable.product_version_text);
		run.add(std::move(executable.lines));
		const auto& game = executable.game;
		// Stays null when the version could not be read. Otherwise it points into report.library,
		// which must not be replaced before find_log_place has used it.
		const LibraryResult* library = nullptr;
		if (game) {
			report.version = game->version;
			report.runtime = game->runtime;
			run.add(check_runtime(*game));

			auto extender = check_script_extender(run.listings(), run.search(), *game);
			report.script_extender = std::move(extender.extender);
			run.add(std::move(extender.lines));
			run.add(std::move(extender.misplaced));

			auto found = check_address_library(run.listings(), run.data(), a_options.managed, run.search(), *game);
			// emplace returns a reference to the value inside the optional, so the pointer is to
			// the report's own copy and not to the emptied found.library.
			library = &report.library.emplace(std::move(found.library));
			report.library_file = std::move(found.file);
			report.library_files = std::move(found.files);
			report.ids_checked = found.ids_checked;
			report.missing_ids = std::move(found.missing_ids);
			run.add(std::move(found.lines));
			run.add(std::move(found.misplaced));

			// The library is handed on even when its status is not ok; check_code then gives the
			// reason why the patches cannot be placed.
			const auto& code = report.code.emplace(check_code(game->image, game->name, game->runtime, library));
			run.add(code_findings(code, game->name, game->version));
		}

		// Needs no game version. The executable's name was put in the report above, and
		// executable_shown falls back to general words without it.
		auto plugin =
		    check_plugin_file(run.data(), a_options.managed, a_options.folder, run.search(), executable_shown(report));
		report.installed = plugin.installed;
		report.plugin_file = std::move(plugin.file);
		report.plugin = std::move(plugin.plugin);
		run.add(std::move(plugin.line));
		if (plugin.note) {
			run.add(std::move(*plugin.note));
		}
		run.add(std::move(plugin.misplaced));

		// Has to come after the extender, library and plugin steps, since each of them may add to
		// the files found nowhere.
		auto archives = check_archives(run.search(), run.found_nowhere(), executable_shown(report));
		report.archives = std::move(archives.archives);
		if (archives.line) {
			run.add(std::move(*archives.line));
		}

		// The verdict weighs the lines added so far, so every step that can report a problem
		// belongs above it. The log's lines come later because their step needs
		// starts_once_installed from the verdict.
		auto verdict =
		    tcmwd::check::verdict(report.findings, report.plugin.status, report.code ? &*report.code : nullptr);
		run.add(std::move(verdict.line));
		if (game) {
			auto place =
			    find_log_place(run.listings(), *game, library, a_options.prefix, verdict.starts_once_installed);
			report.log_file = std::move(place.file);
			report.proton_log_file = std::move(place.proton_file);
			run.add(std::move(place.lines));
		}
		// report is a reference to a member of run, so without the move the whole report would be
		// copied.
		return std::move(report);
	}

	LogPlaces locate_log(const CheckOptions& a_options)
	{
		Listings listings{a_options.folder};
		const auto executable = check_executable(a_options, listings);
		// Without a version neither the library's name nor the log's place can be worked out, so
		// both places stay empty.
		if (!executable.game) {
			return {};
		}
		const auto& game = *executable.game;
		// The library the plugin opens, through the mod manager's view where there is one: the log
		// folder's name is one of its ids.
		DataView data{listings, a_options.managed};
		const auto found = data.find(REL::address_library_path(game.runtime, game.version)).file;
		// When the view of Data has no such file, check_library gets an empty optional in place of
		// a path.
		const auto library = check_library(listings, game.runtime, game.version,
		                                   found ? std::optional{found->path} : std::optional<std::filesystem::path>{});
		// The lines of this step are dropped; the two places are all that is taken from it.
		auto place = find_log_place(listings, game, &library, a_options.prefix, false);
		return {std::move(place.file), std::move(place.proton_file)};
	}
} // namespace tcmwd::check
