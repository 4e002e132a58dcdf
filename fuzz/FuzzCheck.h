#pragma once

// A property a fuzz target checks: when it does not hold, the target stops, and libFuzzer keeps
// the input that broke it.

#include <cstdlib>

namespace tcmwd::fuzz
{
	inline void check(bool a_holds)
	{
		if (!a_holds) {
			std::abort();
		}
	}
} // namespace tcmwd::fuzz
