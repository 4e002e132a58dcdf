// The VR text table: the project's reading of the whole table from the file's text into an
// already touched table, beside one memchr pass over the same text for its line ends, and beside
// the everyday way of reading such a file with std::getline and std::istringstream.

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "REL/VRAddressTable.h"
#include "RealFiles.h"

namespace
{
	void BM_VRLoad_Project(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::vr_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const auto text = file.text();
		std::vector<REL::AddressEntry> table(file.table.size());
		bool loaded = true;
		for (auto _ : a_state) {
			// What the loader does with the text: header, row count, entries, order.
			const auto read = REL::read_vr_table_header(text);
			loaded &= !read.fault && REL::check_vr_table_rows(read.header) == REL::VRTableStatus::ok &&
			          read.header.count == table.size();
			const auto entries = REL::read_vr_table_entries(text, read.header, table);
			loaded &= !entries.fault;
			REL::sort_address_table(table, entries.ascending);
			benchmark::DoNotOptimize(table.data());
			benchmark::ClobberMemory();
		}
		if (!loaded) {
			tcmwd::bench::report_wrong(a_state, "the table did not read");
			return;
		}
		tcmwd::bench::check_table(a_state, table, file);
	}

	void BM_VRLoad_MemchrLines(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::vr_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const auto text = file.text();
		std::size_t lines = 0;
		for (auto _ : a_state) {
			lines = 0;
			const char* p = text.data();
			const char* const end = p + text.size();
			while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
				++lines;
				p = static_cast<const char*>(found) + 1;
			}
			benchmark::DoNotOptimize(lines);
		}
		// The header, the count row and one line per entry, each ended by a line feed.
		if (lines != file.table.size() + 2) {
			tcmwd::bench::report_wrong(a_state, "the line count is not the table's");
		}
	}

	void BM_VRLoad_GetlineIstringstream(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::vr_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const std::string text{file.text()};
		std::vector<REL::AddressEntry> table;
		for (auto _ : a_state) {
			table.clear();
			std::istringstream in{text};
			std::string line;
			std::getline(in, line);
			std::getline(in, line);
			std::string field;
			while (std::getline(in, line)) {
				std::istringstream row{line};
				REL::AddressEntry entry{};
				std::getline(row, field, ',');
				entry.id = std::stoull(field);
				std::getline(row, field, ',');
				entry.offset = std::stoull(field, nullptr, 16);
				table.push_back(entry);
			}
			std::sort(table.begin(), table.end(), [](const REL::AddressEntry& a_lhs, const REL::AddressEntry& a_rhs) {
				return a_lhs.id < a_rhs.id;
			});
			benchmark::DoNotOptimize(table.data());
		}
		tcmwd::bench::check_table(a_state, table, file);
	}
} // namespace

BENCHMARK(BM_VRLoad_Project)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VRLoad_MemchrLines)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VRLoad_GetlineIstringstream)->UseRealTime()->Unit(benchmark::kMicrosecond);
