#pragma once

// The texts of the fatal reports the plugin's shell and its code patching give (the address
// library's and the module's are in REL/IDDatabaseMessages.h and REL/ModuleMessages.h).

#include <string_view>

namespace SKSE::messages
{
	inline constexpr std::string_view no_log_directory = "Failed to find standard logging directory";
	inline constexpr std::string_view null_load_interface = "interface is null";

	inline constexpr std::string_view zero_size_trampoline = "cannot create a trampoline with a zero size";
	inline constexpr std::string_view no_trampoline = "failed to create trampoline";
	inline constexpr std::string_view trampoline_full = "Failed to handle allocation request";
	inline constexpr std::string_view out_of_reach = "displacement is out of range";
} // namespace SKSE::messages
