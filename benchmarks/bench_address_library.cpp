// The Special Edition address library: the load into a fresh section, the decode alone and the
// lookup, each beside its baseline. The load stands in for the Windows loader's path, file read,
// header, section, decode and order check, with a fresh shared anonymous mapping in place of the
// paging-file section (SharedSection.h).

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "AllocationCounter.h"
#include "REL/AddressLibrary.h"
#include "RealFiles.h"
#include "SharedSection.h"
#include "WholeFile.h"

namespace
{
	using tcmwd::bench::RealFile;
	using tcmwd::bench::SharedSection;

	constexpr std::size_t entry_size = sizeof(REL::AddressEntry);

	// What the loader does with the file once the section is there: read, check, map, decode, order.
	bool project_load(const std::string& a_path, SharedSection& a_section)
	{
		const auto file = tcmwd::bench::read_whole_file(a_path);
		if (!file.ok) {
			return false;
		}
		REL::AddressLibraryStream stream{file.bytes()};
		const auto read = REL::read_address_library_header(stream, tcmwd::bench::se_format);
		if (read.status != REL::AddressLibraryStatus::ok ||
		    REL::stream_too_short(stream.remaining(), read.header.address_count)) {
			return false;
		}
		a_section = SharedSection{static_cast<std::size_t>(read.header.address_count) * entry_size};
		if (!a_section.mapped()) {
			return false;
		}
		const auto unpacked = REL::unpack_address_library(stream, read.header.pointer_size, a_section.table());
		if (unpacked.status != REL::AddressLibraryStatus::ok) {
			return false;
		}
		REL::sort_address_table(a_section.table(), unpacked.ascending);
		return true;
	}

	// The file's description followed to the letter: a stream that throws on any failure, one
	// value at a time, a division per scaled entry, and a sort at the end whatever the order.
	class LiteralDecoder
	{
	public:
		explicit LiteralDecoder(const std::string& a_path) : _in(a_path, std::ios::binary)
		{
			_in.exceptions(std::ios::badbit | std::ios::failbit | std::ios::eofbit);
		}

		void load(SharedSection& a_section)
		{
			if (read<std::int32_t>() != tcmwd::bench::se_format) {
				throw std::runtime_error("format");
			}
			for (int part = 0; part < 4; ++part) {
				static_cast<void>(read<std::int32_t>());
			}
			_in.ignore(read<std::int32_t>());
			const auto pointer_size = static_cast<std::uint64_t>(static_cast<std::int64_t>(read<std::int32_t>()));
			const auto count = read<std::int32_t>();

			a_section = SharedSection{static_cast<std::size_t>(count) * entry_size};
			const auto table = a_section.table();
			std::uint64_t previous_id = 0;
			std::uint64_t previous_offset = 0;
			for (auto& entry : table) {
				const auto type = read<std::uint8_t>();
				const bool scaled = (type & 0x80) != 0;
				entry.id = value(type & 0x0F, previous_id);
				if (scaled) {
					previous_offset /= pointer_size;
				}
				entry.offset = value((type >> 4) & 0x07, previous_offset);
				if (scaled) {
					entry.offset *= pointer_size;
				}
				previous_id = entry.id;
				previous_offset = entry.offset;
			}
			std::sort(table.begin(), table.end(), [](const REL::AddressEntry& a_lhs, const REL::AddressEntry& a_rhs) {
				return a_lhs.id < a_rhs.id;
			});
		}

	private:
		template <class T> T read()
		{
			T value{};
			_in.read(reinterpret_cast<char*>(&value), sizeof(value));
			return value;
		}

		std::uint64_t value(unsigned a_coding, std::uint64_t a_previous)
		{
			switch (a_coding) {
			case 0:
				return read<std::uint64_t>();
			case 1:
				return a_previous + 1;
			case 2:
				return a_previous + read<std::uint8_t>();
			case 3:
				return a_previous - read<std::uint8_t>();
			case 4:
				return a_previous + read<std::uint16_t>();
			case 5:
				return a_previous - read<std::uint16_t>();
			case 6:
				return read<std::uint16_t>();
			case 7:
				return read<std::uint32_t>();
			default:
				throw std::runtime_error("unhandled type");
			}
		}

		std::ifstream _in;
	};

	void BM_SELoad_Project(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		SharedSection section;
		bool loaded = true;
		std::size_t extra = 0;
		for (auto _ : a_state) {
			const auto before = tcmwd::bench::allocated_now();
			tcmwd::bench::reset_allocation_peak();
			loaded &= project_load(file.path, section);
			extra = std::max(extra, tcmwd::bench::allocation_peak() - before);
		}
		if (!loaded) {
			tcmwd::bench::report_wrong(a_state, "the load failed");
			return;
		}
		if (tcmwd::bench::check_table(a_state, section.table(), file)) {
			// Besides the table, which lies in the section.
			a_state.counters["extra_bytes"] = static_cast<double>(extra);
			a_state.counters["file_bytes"] = static_cast<double>(file.bytes.size());
		}
	}

	void BM_SELoad_FirstTouchFloor(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const std::size_t size = file.table.size() * entry_size;
		SharedSection section;
		for (auto _ : a_state) {
			section = SharedSection{size};
			if (section.mapped()) {
				std::memset(section.view(), 1, size);
			}
			benchmark::ClobberMemory();
		}
		if (!section.mapped()) {
			tcmwd::bench::report_wrong(a_state, "the mapping failed");
		}
	}

	void BM_SELoad_LiteralIfstream(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		SharedSection section;
		try {
			for (auto _ : a_state) {
				LiteralDecoder{file.path}.load(section);
			}
		} catch (const std::exception& e) {
			tcmwd::bench::report_wrong(a_state, fmt::format("the literal decoder failed: {}", e.what()));
			return;
		}
		tcmwd::bench::check_table(a_state, section.table(), file);
	}

	void BM_SEDecodeWarm_Project(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		std::vector<REL::AddressEntry> table(file.table.size());
		bool decoded = true;
		for (auto _ : a_state) {
			REL::AddressLibraryStream stream{file.bytes};
			const auto read = REL::read_address_library_header(stream, tcmwd::bench::se_format);
			const auto unpacked = REL::unpack_address_library(stream, read.header.pointer_size, table);
			decoded &= unpacked.status == REL::AddressLibraryStatus::ok && unpacked.ascending;
			benchmark::DoNotOptimize(table.data());
			benchmark::ClobberMemory();
		}
		if (!decoded) {
			tcmwd::bench::report_wrong(a_state, "the decode failed or its ids were not ascending");
			return;
		}
		tcmwd::bench::check_table(a_state, table, file);
	}

	void BM_SEDecodeWarm_Memcpy(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		std::vector<REL::AddressEntry> table(file.table.size());
		for (auto _ : a_state) {
			std::memcpy(table.data(), file.table.data(), table.size() * entry_size);
			benchmark::DoNotOptimize(table.data());
			benchmark::ClobberMemory();
		}
		tcmwd::bench::check_table(a_state, table, file);
	}

	// Random ids that the table holds, always the same ones, looked up in batches of this many.
	constexpr std::size_t lookup_batch = 1024;
	constexpr std::size_t lookup_ids = std::size_t{1} << 16;

	struct Lookups
	{
		std::vector<std::uint64_t> ids;
		std::vector<std::uint64_t> offsets;

		// The sum of the offsets that a_count lookups from the start of the ids should find.
		[[nodiscard]] std::uint64_t expected_sum(std::size_t a_count) const
		{
			std::uint64_t sum = 0;
			for (std::size_t i = 0; i < a_count; ++i) {
				sum += offsets[i % lookup_ids];
			}
			return sum;
		}
	};

	const Lookups& lookups(const RealFile& a_file)
	{
		static const Lookups chosen = [&] {
			Lookups result;
			std::mt19937_64 random{0x5EED};
			std::uniform_int_distribution<std::size_t> index{0, a_file.table.size() - 1};
			for (std::size_t i = 0; i < lookup_ids; ++i) {
				const auto& entry = a_file.table[index(random)];
				result.ids.push_back(entry.id);
				result.offsets.push_back(entry.offset);
			}
			return result;
		}();
		return chosen;
	}

	template <class Find> void run_lookups(benchmark::State& a_state, Find a_find)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const auto& chosen = lookups(file);
		const std::span<const REL::AddressEntry> table{file.table};
		std::uint64_t sum = 0;
		std::size_t next = 0;
		for (auto _ : a_state) {
			for (std::size_t i = 0; i < lookup_batch; ++i) {
				sum += a_find(table, chosen.ids[next]);
				next = (next + 1) % lookup_ids;
			}
			benchmark::DoNotOptimize(sum);
		}
		const auto count = static_cast<std::size_t>(a_state.iterations()) * lookup_batch;
		a_state.SetItemsProcessed(static_cast<std::int64_t>(count));
		if (sum != chosen.expected_sum(count)) {
			tcmwd::bench::report_wrong(a_state, "the offsets found are not the table's");
		}
	}

	void BM_SELookup_Project(benchmark::State& a_state)
	{
		// What id2offset runs for an id that is present.
		run_lookups(a_state, [](std::span<const REL::AddressEntry> a_table, std::uint64_t a_id) {
			return REL::find_offset(a_table, a_id).value_or(0);
		});
	}

	void BM_SELookup_LowerBound(benchmark::State& a_state)
	{
		run_lookups(a_state, [](std::span<const REL::AddressEntry> a_table, std::uint64_t a_id) {
			return std::lower_bound(
			           a_table.begin(), a_table.end(), a_id,
			           [](const REL::AddressEntry& a_entry, std::uint64_t a_value) { return a_entry.id < a_value; })
			    ->offset;
		});
	}
} // namespace

BENCHMARK(BM_SELoad_Project)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SELoad_FirstTouchFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SELoad_LiteralIfstream)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SEDecodeWarm_Project)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SEDecodeWarm_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SELookup_Project)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SELookup_LowerBound)->UseRealTime()->Unit(benchmark::kMicrosecond);
