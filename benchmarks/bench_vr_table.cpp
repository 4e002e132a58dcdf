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
#include "SideBySide.h"

namespace
{
	// What the loader does with the text: header, row count, entries, order.
	bool project_read(std::string_view a_text, std::span<REL::AddressEntry> a_table)
	{
		const auto read = REL::read_vr_table_header(a_text);
		if (read.fault || REL::check_vr_table_rows(read.header) != REL::VRTableStatus::ok ||
		    read.header.count != a_table.size()) {
			return false;
		}
		const auto entries = REL::read_vr_table_entries(a_text, read.header, a_table);
		if (entries.fault) {
			return false;
		}
		REL::sort_address_table(a_table, entries.ascending);
		return true;
	}

	std::size_t count_lines(std::string_view a_text)
	{
		std::size_t lines = 0;
		const char* p = a_text.data();
		const char* const end = p + a_text.size();
		while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
			++lines;
			p = static_cast<const char*>(found) + 1;
		}
		return lines;
	}

	void getline_read(const std::string& a_text, std::vector<REL::AddressEntry>& a_table)
	{
		a_table.clear();
		std::istringstream in{a_text};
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
			a_table.push_back(entry);
		}
		std::sort(a_table.begin(), a_table.end(),
		          [](const REL::AddressEntry& a_lhs, const REL::AddressEntry& a_rhs) { return a_lhs.id < a_rhs.id; });
	}

	void BM_VRLoad(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::vr_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const auto text = file.text();
		const std::string copy{text};
		std::vector<REL::AddressEntry> project(file.table.size());
		std::vector<REL::AddressEntry> everyday;
		bool read = true;
		std::size_t lines = 0;
		tcmwd::bench::run_side_by_side(a_state, {{"project",
		                                          [&] {
			                                          read &= project_read(text, project);
			                                          benchmark::DoNotOptimize(project.data());
			                                          benchmark::ClobberMemory();
		                                          }},
		                                         {"memchr_lines",
		                                          [&] {
			                                          lines = count_lines(text);
			                                          benchmark::DoNotOptimize(lines);
		                                          }},
		                                         {"getline_istringstream", [&] {
			                                          getline_read(copy, everyday);
			                                          benchmark::DoNotOptimize(everyday.data());
		                                          }}});
		if (!read) {
			tcmwd::bench::report_wrong(a_state, "the table did not read");
			return;
		}
		// The header, the count row and one line per entry, each ended by a line feed.
		if (lines != file.table.size() + 2) {
			tcmwd::bench::report_wrong(a_state, "the line count is not the table's");
			return;
		}
		if (tcmwd::bench::check_table(a_state, project, file)) {
			tcmwd::bench::check_table(a_state, everyday, file);
		}
	}
} // namespace

BENCHMARK(BM_VRLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);
