/*
 * Sums up the findings of the earlier steps in one closing line that says whether the plugin would
 * start. It counts the problems that stop the start, works out how to word the state of the
 * plugin's file, then picks one of five sentences from the count, that state and what the code
 * check says. The findings have to be complete when this runs, and a plugin file that is not ok
 * must already have its own stopping problem among them, because the count is read that way.
 */
#include "install/Verdict.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view mend_and_rerun =
		    "mend the problems above (each says how), then run tcmwd-check again";
	} // namespace

	Verdict verdict(const std::vector<ReportLine>& a_findings, PluginFileStatus a_plugin, const CodeCheck* a_code)
	{
		// Problems marked starts_anyway are left out, so three findings of severity problem, one
		// of them so marked, count as 2.
		const auto problems = std::count_if(a_findings.begin(), a_findings.end(), [](const ReportLine& f) {
			return f.severity == Severity::problem && !f.starts_anyway;
		});
		const bool installed = a_plugin == PluginFileStatus::ok;
		// A file of the plugin's name that is not the plugin, or cannot be read, is named as the cause,
		// not an absence.
		const bool missing = a_plugin == PluginFileStatus::missing;
		const bool unreadable = a_plugin == PluginFileStatus::unreadable || a_plugin == PluginFileStatus::dangling_link;
		const std::string_view why = missing      ? "it is not installed"
		                             : unreadable ? "the file of its name cannot be read"
		                                          : "the file of its name is not the plugin";
		const std::string_view once = missing      ? "once installed"
		                              : unreadable ? "once the plugin's file can be read"
		                                           : "once the plugin's file is in its place";
		const std::string_view among = missing      ? ", its not being installed among them"
		                               : unreadable ? ", the file of its name that cannot be read among them"
		                                            : ", the file of its name not being the plugin among them";
		// These words are used as the whole text and also after "it" in the longer sentences, so
		// they have to read as what follows a subject.
		const auto partial = a_code ? partial_start(*a_code) : std::nullopt;
		Verdict out;
		// Without the plugin, its own line accounts for the one problem allowed. A missing file
		// and one patch marked starts_anyway count as 1, so this is true; any second stopping
		// problem makes it false.
		out.starts_once_installed = problems == (installed ? 0 : 1);
		if (problems == 0 && partial) {
			// The closing true sets starts_anyway: this line is a problem, yet the plugin starts.
			out.line = {"plugin", Severity::problem, *partial, std::string{mend_and_rerun}, true};
		} else if (problems == 0) {
			out.line = {"plugin", Severity::ok, "would start"};
		} else if (problems == 1 && !installed) {
			// The only stopping problem is the plugin's file itself, so the sentence can promise
			// what happens once that is mended.
			out.line = {
			    "plugin", Severity::problem,
			    partial
			        ? fmt::format("would not start: {}; {} it {}", why, once, *partial)
			        : fmt::format("would not start: {}; everything else is in place, so {} it would start", why, once),
			    partial ? std::string{mend_and_rerun}
			    : missing
			        ? std::string{"install the plugin (the line above says how), then run tcmwd-check again"}
			        : std::string{"mend the plugin's file (the line above says how), then run tcmwd-check again"}};
		} else if (partial) {
			// The code's lines are problems too, but not the ones that stop it.
			out.line = {"plugin", Severity::problem,
			            fmt::format("would not start: {} of the problems above {} it{}; once {} mended it {}", problems,
			                        problems == 1 ? "stops" : "stop", installed ? "" : among,
			                        problems == 1 ? "that is" : "they are", *partial),
			            std::string{mend_and_rerun}};
		} else {
			// With two problems and the plugin installed: "would not start: 2 problems above".
			// With three and the file missing, ", its not being installed among them" is added.
			out.line = {"plugin", Severity::problem,
			            fmt::format("would not start: {} problem{} above{}", problems, problems == 1 ? "" : "s",
			                        installed ? "" : among),
			            std::string{mend_and_rerun}};
		}
		return out;
	}
} // namespace tcmwd::check
