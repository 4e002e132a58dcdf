#pragma once

#include <string>

// What the log set-up had to make do with, told by the load entry point after its version line.
struct LogNotes
{
	std::string folderNameProblem;  // why the game's own folder name was not used; empty when it was
};

// Opens the plugin's log file in the game's SKSE folder under Documents and makes it the
// process-wide logger. A missing Documents folder ends the process; a file that cannot be opened
// leaves the lines on the logger in place (an error line says so) and the plugin carries on.
[[nodiscard]] LogNotes InitializeLog();
