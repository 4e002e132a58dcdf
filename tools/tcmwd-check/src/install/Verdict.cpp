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

	Verdict verdict(const std::vector<ReportLine>& a_findings, bool a_installed, const CodeCheck* a_code)
	{
		const auto problems = std::count_if(a_findings.begin(), a_findings.end(), [](const ReportLine& f) {
			return f.severity == Severity::problem && !f.starts_anyway;
		});
		const auto partial = a_code ? partial_start(*a_code) : std::nullopt;
		Verdict out;
		out.starts_once_installed = problems == (a_installed ? 0 : 1);
		if (problems == 0 && partial) {
			out.line = {"plugin", Severity::problem, *partial, std::string{mend_and_rerun}, true};
		} else if (problems == 0) {
			out.line = {"plugin", Severity::ok, "would start"};
		} else if (problems == 1 && !a_installed) {
			out.line = {"plugin", Severity::problem,
			            partial ? fmt::format("would not start: it is not installed; once installed it {}", *partial)
			                    : std::string{"would not start: it is not installed; everything else is in place, so "
			                                  "once installed it would start"},
			            partial ? std::string{mend_and_rerun}
			                    : std::string{"install the plugin (the line above says how), then run tcmwd-check "
			                                  "again"}};
		} else if (partial) {
			// The code's lines are problems too, but not the ones that stop it.
			out.line = {"plugin", Severity::problem,
			            fmt::format("would not start: {} of the problems above {} it{}; once {} mended it {}", problems,
			                        problems == 1 ? "stops" : "stop",
			                        a_installed ? "" : ", its not being installed among them",
			                        problems == 1 ? "that is" : "they are", *partial),
			            std::string{mend_and_rerun}};
		} else {
			out.line = {"plugin", Severity::problem,
			            fmt::format("would not start: {} problem{} above{}", problems, problems == 1 ? "" : "s",
			                        a_installed ? "" : ", its not being installed among them"),
			            std::string{mend_and_rerun}};
		}
		return out;
	}
} // namespace tcmwd::check
