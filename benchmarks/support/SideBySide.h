#pragma once

// Runs the project's code and its baselines in turns within every iteration, so that whatever else
// the machine does at a moment falls on all of them alike, and times each call of each. The
// iteration's time is that of all sides together (it decides how many iterations run); every
// side's mean time per call is a counter "<name>_ns", which is what the ratios compare.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace tcmwd::bench
{
	struct Side
	{
		std::string name;
		std::function<void()> run;
	};

	// The first side is the project's; the order rotates from one iteration to the next.
	void run_side_by_side(benchmark::State& a_state, std::vector<Side> a_sides);
} // namespace tcmwd::bench
