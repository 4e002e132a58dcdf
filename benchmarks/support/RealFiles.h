#pragma once

// The real address library files, read once per program, and how a benchmark says that it cannot
// run or that its result is wrong. scripts/bench.sh tells the two apart by the first word of the
// message: a skip is reported, a wrong result fails the run.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "REL/AddressLibrary.h"

namespace tcmwd::bench
{
	inline constexpr std::string_view se_file_name = "version-1-5-97-0.bin";
	inline constexpr std::string_view vr_file_name = "version-1-4-15-0.csv";
	inline constexpr int se_format = 1;
	inline constexpr REL::Version se_version{1, 5, 97, 0};

	struct RealFile
	{
		std::string path; // empty when the file is not reachable
		std::string why;  // why it is not
		std::vector<std::byte> bytes;
		std::vector<REL::AddressEntry> table; // the reference decoding, sorted by id

		[[nodiscard]] bool available() const noexcept { return !path.empty(); }
		[[nodiscard]] std::string_view text() const noexcept
		{
			return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
		}
	};

	// Each file is read and decoded by the reference decoder on first use.
	[[nodiscard]] const RealFile& se_file();
	[[nodiscard]] const RealFile& vr_file();

	// Ends the benchmark as skipped, saying why; true when it did.
	[[nodiscard]] bool skip_unless_available(benchmark::State& a_state, const RealFile& a_file);

	// Marks the run as wrong (scripts/bench.sh then fails).
	void report_wrong(benchmark::State& a_state, std::string_view a_what);

	// Compares a table with the reference decoding, entry for entry; false (and the run marked
	// wrong) when they differ.
	bool check_table(benchmark::State& a_state, std::span<const REL::AddressEntry> a_table, const RealFile& a_file);
} // namespace tcmwd::bench
