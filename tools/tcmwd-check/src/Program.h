#pragma once

// What the checker learns about itself from the system: its arguments and its own folder.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tcmwd::check
{
	// The arguments after the program's name, in UTF-8 whatever the system's code page.
	[[nodiscard]] std::vector<std::string> program_arguments(int a_argc, char** a_argv);

	// The folder that holds the checker's executable, when the system says.
	[[nodiscard]] std::optional<std::filesystem::path> program_folder();
} // namespace tcmwd::check
