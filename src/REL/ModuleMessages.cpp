#include "REL/ModuleMessages.h"

#include <fmt/format.h>

namespace REL::messages
{
	std::string no_module_handle(std::string_view a_executable)
	{
		return fmt::format("Failed to obtain module handle for: \"{0}\".\n"
		                   "You have likely renamed the executable to something unexpected. "
		                   "Renaming the executable back to \"{0}\" may resolve the issue.",
		                   a_executable);
	}

	std::string no_file_version(std::string_view a_executable)
	{
		return fmt::format("Failed to obtain file version info for: {}\n"
		                   "Please contact the author of this script extender plugin for further assistance.",
		                   a_executable);
	}

	std::string unsupported_runtime(const Version& a_version)
	{
		return fmt::format("Unsupported runtime version {}", a_version.to_string("-"));
	}
} // namespace REL::messages
