// The Special Edition address library: the load into a fresh section, the decode alone and the
// lookup, each beside its baseline. The load is the plugin's own loader (file read, header, section,
// decode and order check), with a fresh shared anonymous mapping in place of the paging-file
// section (SharedSection.h).

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "AllocationCounter.h"
#include "REL/AddressLibrary.h"
#include "REL/LibraryLoader.h"
#include "RealFiles.h"
#include "SharedSection.h"
#include "SideBySide.h"

namespace
{
	using tcmwd::bench::RealFile;
	using tcmwd::bench::SharedSection;

	constexpr std::size_t entry_size = sizeof(REL::AddressEntry);

	// A table store that keeps nothing of its own: the mapping goes into the caller's
	// SharedSection, held by reference, so that the decoded table is still there to be checked
	// once the store is gone.
	class FreshSection final : public REL::AddressTableStore
	{
	public:
		explicit FreshSection(SharedSection& a_section) noexcept : _section(a_section) {}

		// Empty whatever the count, so there is no earlier table to take over and each load has to
		// fill a new one through create().
		std::span<REL::AddressEntry> existing(std::size_t) override { return {}; }

		std::span<REL::AddressEntry> create(std::size_t a_count) override
		{
			// The assignment replaces the section of the call before, so a repeated load does not
			// write into pages that an earlier one has already touched. The size is in bytes:
			// 1,000 entries ask for 1,000 * entry_size.
			_section = SharedSection{a_count * entry_size};
			// A mapping that failed is handed back as an empty span, not as a view of memory that
			// is not there.
			return _section.mapped() ? _section.table() : std::span<REL::AddressEntry>{};
		}

	private:
		SharedSection& _section;
	};

	// The store lives for this call only, while the table stays in a_section until the next load
	// into it or its destruction.
	bool project_load(const std::string& a_path, SharedSection& a_section)
	{
		FreshSection store{a_section};
		const auto findings = REL::load_address_library(
		    {a_path, a_path, static_cast<std::uint8_t>(tcmwd::bench::se_format), tcmwd::bench::se_version}, store);
		return findings.loaded();
	}

	// The file's description followed to the letter: a stream that throws on any failure, one
	// value at a time, a division per scaled entry, and a sort at the end whatever the order.
	class LiteralDecoder
	{
	public:
		explicit LiteralDecoder(const std::string& a_path) : _in(a_path, std::ios::binary)
		{
			// Set after the opening, which itself does not throw: if the file did not open, the
			// failure bit is already set and this call throws at once. From here on a short read
			// throws too, so the reads below need no checks.
			_in.exceptions(std::ios::badbit | std::ios::failbit | std::ios::eofbit);
		}

		// Reads the values strictly in file order: format, four 32-bit values that are skipped, a
		// length with that many bytes to skip, pointer size, count, then the entries. An exception
		// leaves a_section empty of meaning, so the caller has to look at the failure before the
		// table.
		void load(SharedSection& a_section)
		{
			if (read<std::int32_t>() != tcmwd::bench::se_format) {
				throw std::runtime_error("format");
			}
			for (int part = 0; part < 4; ++part) {
				static_cast<void>(read<std::int32_t>());
			}
			// The value read is the number of bytes to pass over, so the stream then stands at the
			// pointer size.
			_in.ignore(read<std::int32_t>());
			const auto pointer_size = static_cast<std::uint64_t>(static_cast<std::int64_t>(read<std::int32_t>()));
			const auto count = read<std::int32_t>();

			a_section = SharedSection{static_cast<std::size_t>(count) * entry_size};
			const auto table = a_section.table();
			// Entries are coded relative to the one before, and the first one counts from zero.
			std::uint64_t previous_id = 0;
			std::uint64_t previous_offset = 0;
			for (auto& entry : table) {
				// One byte codes both fields: bits 0 to 3 the id, bits 4 to 6 the offset, bit 7
				// whether the offset is counted in pointers. Take 0x91 after id 10 and offset
				// 0x40, with a pointer size of 8: the id is 10 + 1 = 11; the offset is 0x40 / 8 =
				// 8, plus 1 is 9, times 8 is 0x48.
				const auto type = read<std::uint8_t>();
				const bool scaled = (type & 0x80) != 0;
				// The id's bytes precede the offset's in the stream, so these two calls of value()
				// cannot change places. Four bits are kept here, so codings 8 to 15 reach the
				// default case and throw; the offset's three bits cannot.
				entry.id = value(type & 0x0F, previous_id);
				if (scaled) {
					// Dividing in place is fine, because previous_offset is overwritten with the
					// full offset at the end of the round.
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
		// Copies the bytes as they lie in the file, in the machine's own byte order. A short read
		// throws, so a partly filled value is never returned.
		template <class T> T read()
		{
			T value{};
			_in.read(reinterpret_cast<char*>(&value), sizeof(value));
			return value;
		}

		// Codings 1 to 5 build on the previous value, while 0, 6 and 7 carry the value itself in
		// 8, 2 or 4 bytes. Coding 1 takes no bytes from the stream. With a previous value of 100,
		// coding 3 and a byte of 4 give 96.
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

	// The three sections live outside the timed calls, so that the table of each side's last call
	// can be compared with the file's after the run.
	void BM_SELoad(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const std::size_t size = file.table.size() * entry_size;
		SharedSection project;
		SharedSection floor;
		SharedSection literal;
		// Only ever cleared, so one failed load among many is enough to fail the benchmark.
		bool loaded = true;
		std::string literal_failure;
		std::size_t extra = 0;
		tcmwd::bench::run_side_by_side(a_state, {{"project",
		                                          [&] {
			                                          const auto before = tcmwd::bench::allocated_now();
			                                          tcmwd::bench::reset_allocation_peak();
			                                          loaded &= project_load(file.path, project);
			                                          // What was already allocated is subtracted, and the
			                                          // highest figure of all calls is kept.
			                                          extra = std::max(extra, tcmwd::bench::allocation_peak() - before);
		                                          }},
		                                         {"first_touch_floor",
		                                          [&] {
			                                          // The least that filling a new section can cost: a
			                                          // fresh mapping of the table's size with each byte
			                                          // written once, with no file and no decoding.
			                                          floor = SharedSection{size};
			                                          if (floor.mapped()) {
				                                          std::memset(floor.view(), 1, size);
			                                          }
			                                          benchmark::ClobberMemory();
		                                          }},
		                                         {"literal_ifstream", [&] {
			                                          // Caught here so that the exception does not leave
			                                          // the benchmark; its text marks the run as failed
			                                          // below.
			                                          try {
				                                          LiteralDecoder{file.path}.load(literal);
			                                          } catch (const std::exception& e) {
				                                          literal_failure = e.what();
			                                          }
		                                          }}});
		if (!loaded || !floor.mapped() || !literal_failure.empty()) {
			tcmwd::bench::report_wrong(a_state, fmt::format("a load failed: {}", literal_failure));
			return;
		}
		// The second table is checked only if the first is right, and the counters appear only if
		// both are.
		if (tcmwd::bench::check_table(a_state, project.table(), file) &&
		    tcmwd::bench::check_table(a_state, literal.table(), file)) {
			// Besides the table, which lies in the section.
			a_state.counters["extra_bytes"] = static_cast<double>(extra);
			a_state.counters["file_bytes"] = static_cast<double>(file.bytes.size());
		}
	}

	// Both sides write the same table, already touched, so that they meet the same caches.
	void BM_SEDecodeWarm(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		// Sized before the run, so neither side allocates the table while it is timed.
		std::vector<REL::AddressEntry> table(file.table.size());
		bool ok = true;
		// Used for the timed calls and once more after them. The header is read each time because
		// a new stream starts at the beginning of the bytes, and the entries follow the header.
		// The bytes are in memory already, so no file is read.
		const auto decode = [&] {
			REL::AddressLibraryStream stream{file.bytes};
			const auto read = REL::read_address_library_header(stream, tcmwd::bench::se_format);
			const auto unpacked = REL::unpack_address_library(stream, read.header.pointer_size, table);
			// Ascending ids are required because this decode has no sort after it.
			ok &= unpacked.status == REL::AddressLibraryStatus::ok && unpacked.ascending;
			benchmark::DoNotOptimize(table.data());
			benchmark::ClobberMemory();
		};
		tcmwd::bench::run_side_by_side(a_state, {{"project", decode}, {"memcpy", [&] {
			                                                               std::memcpy(table.data(), file.table.data(),
			                                                                           table.size() * entry_size);
			                                                               benchmark::DoNotOptimize(table.data());
			                                                               benchmark::ClobberMemory();
		                                                               }}});
		// The copy may have had the last word: the decode's own result is looked at after one more.
		std::fill(table.begin(), table.end(), REL::AddressEntry{});
		// With the table blanked first, entries left by the copy cannot pass for decoded ones.
		// This call also updates ok, so ok is tested after it.
		decode();
		if (!ok) {
			tcmwd::bench::report_wrong(a_state, "the decode failed or its ids were not ascending");
			return;
		}
		tcmwd::bench::check_table(a_state, table, file);
	}

	// Random ids that the table holds, always the same ones, looked up in batches of this many.
	constexpr std::size_t lookup_batch = 1024;
	// 65,536 ids make 64 batches; after the last id a side goes on from the first.
	constexpr std::size_t lookup_ids = std::size_t{1} << 16;

	// Two parallel lists: offsets[i] is the right answer for ids[i].
	struct Lookups
	{
		std::vector<std::uint64_t> ids;
		std::vector<std::uint64_t> offsets;

		// The sum of the offsets that a_count lookups from the id at a_first on should find.
		[[nodiscard]] std::uint64_t expected_sum(std::size_t a_count, std::size_t a_first) const
		{
			std::uint64_t sum = 0;
			for (std::size_t i = 0; i < a_count; ++i) {
				// Wraps round as the lookups do: two lookups from 65,535 take the offsets at
				// 65,535 and 0. A sum past 64 bits wraps the same way on both sides of the
				// comparison.
				sum += offsets[(a_first + i) % lookup_ids];
			}
			return sum;
		}
	};

	// The ids are drawn on the first call and kept, so a later call gets the same ones whatever
	// file it passes. The table must not be empty, since the highest index is its size less one.
	// An entry may be drawn more than once.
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

	// An id that is not found counts as offset 0, which leaves the batch's sum short and so shows
	// in the check after the run.
	[[nodiscard]] std::uint64_t project_find(std::span<const REL::AddressEntry> a_table, std::uint64_t a_id) noexcept
	{
		// What id2offset runs for an id that is present.
		return REL::find_offset(a_table, a_id).value_or(0);
	}

	// The result is dereferenced without a test for the end, so the table must be sorted by id and
	// a_id must be in it. Both finders are given ids drawn from the table itself.
	[[nodiscard]] std::uint64_t lower_bound_find(std::span<const REL::AddressEntry> a_table,
	                                             std::uint64_t a_id) noexcept
	{
		return std::lower_bound(
		           a_table.begin(), a_table.end(), a_id,
		           [](const REL::AddressEntry& a_entry, std::uint64_t a_value) { return a_entry.id < a_value; })
		    ->offset;
	}

	// Random ids, a batch per call, each side on ids of its own so that neither finds the other's
	// paths through the table in the cache.
	void BM_SELookup(benchmark::State& a_state)
	{
		const auto& file = tcmwd::bench::se_file();
		if (tcmwd::bench::skip_unless_available(a_state, file)) {
			return;
		}
		const auto& chosen = lookups(file);
		const std::span<const REL::AddressEntry> table{file.table};
		struct Run
		{
			// The starting point stays as it was for expected_sum(), while next moves on with each
			// lookup.
			std::size_t first;
			std::size_t next;
			std::uint64_t sum;
		};
		// The sides start 32,768 ids apart, which is 32 batches.
		Run runs[2]{{0, 0, 0}, {lookup_ids / 2, lookup_ids / 2, 0}};
		// Both finders have the same function type, so both sides run the same instantiation of
		// this loop and differ only in the function called.
		const auto batch = [&](Run& a_run, auto a_find) {
			std::uint64_t sum = 0;
			for (std::size_t i = 0; i < lookup_batch; ++i) {
				sum += a_find(table, chosen.ids[a_run.next]);
				a_run.next = (a_run.next + 1) % lookup_ids;
			}
			benchmark::DoNotOptimize(sum);
			a_run.sum += sum;
		};
		tcmwd::bench::run_side_by_side(a_state, {{"project", [&] { batch(runs[0], project_find); }},
		                                         {"lower_bound", [&] { batch(runs[1], lower_bound_find); }}});
		// Counts on each side being called once per iteration. After 100 iterations a side has
		// made 102,400 lookups, more than once round the 65,536 ids, which expected_sum() follows
		// by wrapping.
		const auto count = static_cast<std::size_t>(a_state.iterations()) * lookup_batch;
		for (const auto& run : runs) {
			if (run.sum != chosen.expected_sum(count, run.first)) {
				tcmwd::bench::report_wrong(a_state, "the offsets found are not the table's");
				return;
			}
		}
		a_state.counters["lookups_per_call"] = static_cast<double>(lookup_batch);
	}
} // namespace

BENCHMARK(BM_SELoad)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SEDecodeWarm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SELookup)->UseManualTime()->Unit(benchmark::kMicrosecond);
