#pragma once

// Windows hands a program its command line as one text, split by the C runtime's rule, in which
// \" is a quote character. A player who quotes a folder with a trailing backslash,
//     tcmwd-check.exe "C:\Games\Skyrim Special Edition\" --json
// gets one argument 'C:\Games\Skyrim Special Edition" --json'. No Windows file name holds a
// quote, so a quote in an argument is always this: it ends the folder (with its backslash), and
// what follows it are the arguments the player wrote.

#include <string>
#include <vector>

namespace tcmwd::check
{
	[[nodiscard]] std::vector<std::string> mend_quoted_backslash(std::vector<std::string> a_args);
} // namespace tcmwd::check
