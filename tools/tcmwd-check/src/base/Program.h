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

	// The name of the user the checker runs as, as the environment gives it (USER); empty when
	// unknown. A wine prefix names its Windows user after it.
	[[nodiscard]] std::string user_name();

	// The folder the checker was started in, as the player came to it: on Linux the shell's PWD when
	// it names the same folder as the working folder (a link on the way kept), else the working folder.
	[[nodiscard]] std::filesystem::path working_folder(std::error_code& a_error);

	// a_path made absolute against working_folder(), without resolving a link; unchanged when the
	// working folder cannot be read.
	[[nodiscard]] std::filesystem::path absolute_as_came(const std::filesystem::path& a_path);

	// The user's Documents folder as the plugin finds it (Windows: the known folder, which OneDrive
	// and folder redirection move); absent where the game does not run natively.
	[[nodiscard]] std::optional<std::filesystem::path> documents_folder();
} // namespace tcmwd::check
