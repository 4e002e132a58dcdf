#pragma once

// Whether the plugin would start, from the lines of the steps before: problems that stop the start
// are counted; the game code's problems leave it starting, with patches left alone, and are said
// beside whatever else the verdict says.

#include <vector>

#include "install/CodeCheck.h"
#include "install/PluginFile.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	struct Verdict
	{
		ReportLine line;
		// It would start once installed: then the report says where its log will be.
		bool starts_once_installed{false};
	};

	// a_plugin is what the file of the plugin's name is: ok when installed; missing, or a file there
	// that is not the plugin, each said as such. a_code is absent when the game's code was not looked at.
	[[nodiscard]] Verdict verdict(const std::vector<ReportLine>& a_findings, PluginFileStatus a_plugin,
	                              const CodeCheck* a_code);
} // namespace tcmwd::check
