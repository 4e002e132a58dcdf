#include "base/Program.h"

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

	// The game runs under wine or Proton, in a prefix of its own: the checker cannot know which.
	std::optional<std::filesystem::path> documents_folder()
	{
		return std::nullopt;
	}
} // namespace tcmwd::check
