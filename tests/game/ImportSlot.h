#pragma once

// A loaded module's import of one function, replaced in its import address table: the module's
// calls through that import then reach the replacement.

#include <windows.h>

#include <string_view>

namespace tcmwd::game
{
	// Points a_module's import of a_function from a_library (compared without case) at
	// a_replacement and returns what the slot held; throws when the module imports no such function
	// by name.
	void* replace_import(HMODULE a_module, std::string_view a_library, std::string_view a_function,
	                     void* a_replacement);
} // namespace tcmwd::game
