/*
 * Answers what the program needs to know of its own process on Linux: arguments, executable's
 * folder, user and working folder. Relative paths are made absolute through the working folder,
 * which prefers the shell's spelling of it.
 */
#include "base/Program.h"

#include <cstdlib>
#include <system_error>

namespace tcmwd::check
{
	std::vector<std::string> program_arguments(int a_argc, char** a_argv)
	{
		if (a_argc <= 1 || !a_argv) {
			return {};
		}
		return {a_argv + 1, a_argv + a_argc};
	}

	std::optional<std::filesystem::path> program_folder()
	{
		std::error_code error;
		const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
		if (error || self.empty()) {
			return std::nullopt;
		}
		return self.parent_path();
	}

	std::string user_name()
	{
		const char* user = std::getenv("USER");
		return user ? std::string{user} : std::string{};
	}

	std::filesystem::path working_folder(std::error_code& a_error)
	{
		auto current = std::filesystem::current_path(a_error);
		if (a_error) {
			return current;
		}
		// PWD keeps the links the user came through, which current_path resolves. It is only a
		// variable and may be stale, so it counts only when absolute and equivalent to the real
		// folder.
		const char* pwd = std::getenv("PWD");
		if (!pwd || *pwd != '/') {
			return current;
		}
		const std::filesystem::path shell{std::string{pwd}};
		std::error_code error;
		if (std::filesystem::equivalent(shell, current, error) && !error) {
			return shell;
		}
		return current;
	}

	std::filesystem::path absolute_as_came(const std::filesystem::path& a_path)
	{
		if (a_path.is_absolute()) {
			return a_path;
		}
		std::error_code error;
		const auto folder = working_folder(error);
		// Without a working folder the path comes back still relative.
		return error ? a_path : (folder / a_path).lexically_normal();
	}

	// The game runs under wine or Proton, in a prefix of its own: the checker cannot know which.
	std::optional<std::filesystem::path> documents_folder()
	{
		return std::nullopt;
	}
} // namespace tcmwd::check
