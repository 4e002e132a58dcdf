/*
 * Loads and decodes each address library file once and gives benchmarks the means to check a table
 * against it. A failed load is kept like a good one, as a RealFile with an empty path and a
 * reason, which skip_unless_available passes on.
 */
#include "RealFiles.h"

#include <algorithm>

#include <fmt/format.h>

#include "ReferenceDecoder.h"
#include "TestData.h"

namespace tcmwd::bench
{
	namespace
	{
		template <class Decode> RealFile load(std::string_view a_name, Decode a_decode)
		{
			RealFile file;
			const auto path = test::addrlib_file(std::string{a_name}, file.why);
			if (!path) {
				return file;
			}
			// Must be filled before a_decode runs, since the decoders read the bytes out of this
			// object.
			file.bytes = test::read_file(*path);
			auto table = a_decode(file);
			if (!table) {
				file.why = fmt::format("the reference decoder cannot read {}", path->string());
				return file;
			}
			file.table = std::move(*table);
			// Set last because available() tests the path: a file that was read but not decoded
			// counts as not available.
			file.path = path->string();
			return file;
		}
	} // namespace

	const RealFile& se_file()
	{
		// A function-local static is initialised once, even when threads race to the first call.
		static const RealFile file =
		    load(se_file_name, [](const RealFile& a_file) { return reference_decode_binary(a_file.bytes, se_format); });
		return file;
	}

	const RealFile& vr_file()
	{
		static const RealFile file =
		    load(vr_file_name, [](const RealFile& a_file) { return reference_decode_csv(a_file.text()); });
		return file;
	}

	// The caller has to leave the benchmark on true.
	bool skip_unless_available(benchmark::State& a_state, const RealFile& a_file)
	{
		if (a_file.available()) {
			return false;
		}
		a_state.SkipWithError(fmt::format("skipped: {}", a_file.why).c_str());
		return true;
	}

	void report_wrong(benchmark::State& a_state, std::string_view a_what)
	{
		a_state.SkipWithError(fmt::format("wrong result: {}", a_what).c_str());
	}

	bool check_table(benchmark::State& a_state, std::span<const REL::AddressEntry> a_table, const RealFile& a_file)
	{
		// Sizes come first because mismatch, given only the start of the second range, would read
		// past a shorter one.
		if (a_table.size() != a_file.table.size()) {
			report_wrong(a_state,
			             fmt::format("{} entries, the reference decoding has {}", a_table.size(), a_file.table.size()));
			return false;
		}
		// Compares by position, so a_table must be sorted by id as the reference is.
		const auto [mine, theirs] = std::mismatch(a_table.begin(), a_table.end(), a_file.table.begin());
		if (mine != a_table.end()) {
			report_wrong(a_state,
			             fmt::format("entry {} is {{{}, {:#x}}}, the reference decoding has {{{}, {:#x}}}",
			                         mine - a_table.begin(), mine->id, mine->offset, theirs->id, theirs->offset));
			return false;
		}
		return true;
	}
} // namespace tcmwd::bench
