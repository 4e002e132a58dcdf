#pragma once

// Whether the plugin would start, from the lines of the steps before: problems that stop the start
// are counted; the game code's problems leave it starting, with patches left alone, and are said
// beside whatever else the verdict says.

#include <vector>

#include "install/CodeCheck.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	struct Verdict
	{
		ReportLine line;
		// It would start once installed: then the report says where its log will be.
		bool starts_once_installed{false};
	};

	// a_code is absent when the game's code was not looked at.
	[[nodiscard]] Verdict verdict(const std::vector<ReportLine>& a_findings, bool a_installed, const CodeCheck* a_code);
} // namespace tcmwd::check
