#include "install/Checker.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "base/Files.h"
#include "install/CodeCheck.h"
#include "managers/Vortex.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view mend_and_rerun =
		    "mend the problems above (each says how), then run tcmwd-check again";
	} // namespace

	Checker::Checker(const CheckOptions& a_options) : _options(a_options)
	{
		_report.folder = a_options.folder;
		_report.chosen_by = a_options.chosen_by;
		_report.managed = a_options.managed;
	}

	std::string Checker::first_line(std::string_view a_message)
	{
		return std::string{a_message.substr(0, a_message.find('\n'))};
	}

	CheckReport Checker::run()
	{
		add("game folder", Severity::ok,
		    _options.chosen_by.empty() ? utf8(_options.folder)
		                               : fmt::format("{} ({})", utf8(_options.folder), _options.chosen_by));
		// Vortex links or copies its mods' files into Data: they are the game's files as they are.
		if (const auto mark = vortex_deployment_mark(_options.folder)) {
			add("game folder", Severity::note,
			    fmt::format("{} deploys its mods into this game (it left {} here): their files are checked where it "
			                "put them; install, remove or move them with {}, never by hand",
			                vortex_name, *mark, vortex_name));
		}
		if (find_executable() && read_version()) {
			check_runtime();
			check_script_extender();
			check_library();
			check_game_code();
		}
		check_plugin_file();
		check_archives();
		conclude();
		return std::move(_report);
	}

	void Checker::add(std::string a_subject, Severity a_severity, std::string a_text, std::string a_remedy)
	{
		_report.findings.push_back({std::move(a_subject), a_severity, std::move(a_text), std::move(a_remedy)});
	}

	std::string Checker::executable_names() const
	{
		return fmt::format("{} or {}", REL::game::se_executable, REL::game::vr_executable);
	}

	// The executable's name, as the words for a file that belongs beside it say it.
	std::string Checker::executable_shown() const
	{
		return _report.executable.value_or("the game's executable");
	}

	// Where players put the files of the last line by mistake: those found are added to its
	// words, one sentence per place, and the moves that mend them become its remedy when every
	// file was found. Files found nowhere are kept for the archives' line.
	bool Checker::say_misplaced(std::string_view a_what, const std::vector<std::string_view>& a_names,
	                            bool a_besideExecutable)
	{
		std::vector<MisplacedFile> found;
		for (const auto name : a_names) {
			auto file = a_besideExecutable ? _search.beside_executable(name) : _search.plugins_file(name);
			if (file) {
				_report.misplaced.push_back({std::string{a_what}, *file});
				found.push_back(std::move(*file));
			} else {
				_foundNowhere.emplace_back(a_besideExecutable ? std::string{name} : fmt::format("the {}", a_what));
			}
		}
		if (found.empty()) {
			return false;
		}
		const bool all = found.size() == a_names.size();
		const auto words = misplaced_words(std::move(found), executable_shown());
		auto& line = _report.findings.back();
		line.text += fmt::format("; {}", words.text);
		line.remedy = all ? words.remedy : fmt::format("{}; {}", words.remedy, line.remedy);
		return true;
	}

	void Checker::check_game_code()
	{
		_report.code =
		    check_code(*_image, *_report.executable, *_report.runtime, _report.library ? &*_report.library : nullptr);
		auto lines = code_findings(*_report.code, *_report.executable, *_report.version);
		std::move(lines.begin(), lines.end(), std::back_inserter(_report.findings));
	}

	// The verdict. Problems that stop the start are counted; the game code's problems leave it
	// starting, with patches left alone, and are said beside whatever else the verdict says.
	void Checker::conclude()
	{
		const auto problems = std::count_if(_report.findings.begin(), _report.findings.end(), [](const ReportLine& f) {
			return f.severity == Severity::problem && !f.starts_anyway;
		});
		const auto partial = _report.code ? partial_start(*_report.code) : std::nullopt;
		if (problems == 0 && partial) {
			add("plugin", Severity::problem, *partial, std::string{mend_and_rerun});
			_report.findings.back().starts_anyway = true;
		} else if (problems == 0) {
			add("plugin", Severity::ok, "would start");
		} else if (problems == 1 && !_report.installed) {
			add("plugin", Severity::problem,
			    partial ? fmt::format("would not start: it is not installed; once installed it {}", *partial)
			            : std::string{"would not start: it is not installed; everything else is in place, so "
			                          "once installed it would start"},
			    partial ? std::string{mend_and_rerun}
			            : std::string{"install the plugin (the line above says how), then run tcmwd-check "
			                          "again"});
		} else if (partial) {
			// The code's lines are problems too, but not the ones that stop it.
			add("plugin", Severity::problem,
			    fmt::format("would not start: {} of the problems above {} it{}; once {} mended it {}", problems,
			                problems == 1 ? "stops" : "stop",
			                _report.installed ? "" : ", its not being installed among them",
			                problems == 1 ? "that is" : "they are", *partial),
			    std::string{mend_and_rerun});
		} else {
			add("plugin", Severity::problem,
			    fmt::format("would not start: {} problem{} above{}", problems, problems == 1 ? "" : "s",
			                _report.installed ? "" : ", its not being installed among them"),
			    std::string{mend_and_rerun});
		}
		// Where the log will be, said for a game the plugin would start in (once installed).
		if (_report.version && _report.runtime) {
			describe_log_file(problems == (_report.installed ? 0 : 1));
		}
	}

	CheckReport run_check(const CheckOptions& a_options)
	{
		return Checker{a_options}.run();
	}
} // namespace tcmwd::check
