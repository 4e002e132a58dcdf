// Times the whole address library load in the simulated game, for scripts/bench.sh: what the
// load entry point does after its reset (module discovery, file, section, decode, order), and
// beside it the floor of the same machine, the first touch of a fresh paging-file section of the
// table's size. Not a test: nothing here passes or fails on time.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "Scene.h"

namespace
{
	// Known lookups of the real Special Edition file, so that a fast wrong load shows.
	struct KnownLookup
	{
		std::uint64_t id;
		std::uint64_t offset;
	};
	constexpr KnownLookup se_lookups[] = {{11483, 0x10F5C0}, {256647, 0x162F2A0}, {267810, 0x16A9E60}};
	constexpr std::size_t se_entries = 778674;

	class Stopwatch
	{
	public:
		Stopwatch() noexcept
		{
			::QueryPerformanceFrequency(&_frequency);
			::QueryPerformanceCounter(&_start);
		}
		[[nodiscard]] std::uint64_t elapsed_ns() const noexcept
		{
			LARGE_INTEGER now{};
			::QueryPerformanceCounter(&now);
			constexpr long double ns_per_second = 1e9L;
			return static_cast<std::uint64_t>(static_cast<long double>(now.QuadPart - _start.QuadPart) * ns_per_second /
			                                  static_cast<long double>(_frequency.QuadPart));
		}

	private:
		LARGE_INTEGER _frequency{};
		LARGE_INTEGER _start{};
	};

	// A fresh unnamed paging-file section, mapped, every byte written once, then given back.
	bool touch_fresh_section(std::size_t a_size)
	{
		const HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
		                                            static_cast<DWORD>(static_cast<std::uint64_t>(a_size) >> 32),
		                                            static_cast<DWORD>(a_size), nullptr);
		if (section == nullptr) {
			return false;
		}
		void* view = ::MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, a_size);
		if (view != nullptr) {
			std::memset(view, 1, a_size);
			::UnmapViewOfFile(view);
		}
		::CloseHandle(section);
		return view != nullptr;
	}
} // namespace

// Arguments: the number of rounds. Each round says "load_ns=" and "floor_ns=" (decimal); a load
// whose table is not the real file's says "wrong=" and ends the scene with exit code 2.
TCMWD_SCENE(time_address_library_load)
{
	const int rounds = args.empty() ? 1 : std::stoi(args.at(0));
	for (int round = 0; round < rounds; ++round) {
		REL::Module::reset();
		const Stopwatch load;
		const auto& database = REL::IDDatabase::instance();
		const auto load_ns = load.elapsed_ns();

		const auto table = database.table();
		const bool sorted = std::is_sorted(table.begin(), table.end(),
		                                   [](const auto& a_lhs, const auto& a_rhs) { return a_lhs.id < a_rhs.id; });
		if (table.size() != se_entries || !sorted) {
			tcmwd::game::say("wrong", "the table is not the real file's");
			return 2;
		}
		for (const auto& known : se_lookups) {
			if (database.id2offset(known.id) != known.offset) {
				tcmwd::game::say("wrong", std::to_string(known.id));
				return 2;
			}
		}

		const Stopwatch floor;
		if (!touch_fresh_section(table.size_bytes())) {
			tcmwd::game::say("wrong", "no fresh section");
			return 2;
		}
		const auto floor_ns = floor.elapsed_ns();
		tcmwd::game::say("load_ns", std::to_string(load_ns));
		tcmwd::game::say("floor_ns", std::to_string(floor_ns));
	}
	return 0;
}
