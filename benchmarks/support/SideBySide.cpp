/*
 * Times several functions within the same iterations and reports each one's mean as a counter in
 * nanoseconds.
 */
#include "SideBySide.h"

#include <chrono>

namespace tcmwd::bench
{
	void run_side_by_side(benchmark::State& a_state, std::vector<Side> a_sides)
	{
		using clock = std::chrono::steady_clock;
		std::vector<clock::duration> spent(a_sides.size());
		std::size_t first = 0;
		for (auto _ : a_state) {
			clock::duration all{};
			for (std::size_t turn = 0; turn < a_sides.size(); ++turn) {
				// Rotates the order so that no side always goes first: three sides run 0 1 2, then
				// 1 2 0, then 2 0 1.
				const std::size_t side = (first + turn) % a_sides.size();
				const auto start = clock::now();
				a_sides[side].run();
				const auto time = clock::now() - start;
				spent[side] += time;
				all += time;
			}
			first = (first + 1) % a_sides.size();
			// The sum over all sides, which counts when the benchmark uses manual time.
			a_state.SetIterationTime(std::chrono::duration<double>(all).count());
		}
		const auto calls = static_cast<double>(a_state.iterations());
		for (std::size_t side = 0; side < a_sides.size(); ++side) {
			a_state.counters[a_sides[side].name + "_ns"] =
			    calls > 0 ? std::chrono::duration<double, std::nano>(spent[side]).count() / calls : 0.0;
		}
	}
} // namespace tcmwd::bench
