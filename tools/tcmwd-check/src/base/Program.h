#pragma once

// What the checker learns about itself from the system: its arguments, its own folder and the
// user's Documents folder.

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

	// The user's Documents folder as the plugin finds it (Windows: the known folder, which OneDrive
	// and folder redirection move); absent where the game does not run natively.
	[[nodiscard]] std::optional<std::filesystem::path> documents_folder();
} // namespace tcmwd::check
