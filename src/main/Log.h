#pragma once

#include "SKSE/Logger.h"

// Opens the plugin's log file in the game's SKSE folder under Documents and makes it the
// process-wide logger. A missing Documents folder ends the process; a file that cannot be opened
// leaves the lines on the logger in place (an error line says so) and the plugin carries on.
// What it had to make do with is told by the load entry point after its version line.
[[nodiscard]] SKSE::log::LogDirectoryNotes InitializeLog();
