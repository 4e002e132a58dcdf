// The Steam library list a search reads, at its largest: 800,000 libraries in a file just under the
// size a Steam file may have, beside a baseline that only reads the same file and parses its text.
// The list's libraries are each taken once and no more than the cap of them; what is left over the
// parse must stay small, whatever the list's length.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "RealFiles.h"
#include "SideBySide.h"
#include "games/KeyValues.h"
#include "games/Steam.h"

namespace
{
	constexpr std::size_t listed = 800000;

	struct SteamRoot
	{
		std::filesystem::path root;
		std::filesystem::path list;
	};

	// Written once per program run; removed at its end.
	const SteamRoot* long_list()
	{
		static std::optional<SteamRoot> written;
		static bool tried = false;
		if (tried) {
			return written ? &*written : nullptr;
		}
		tried = true;
		const auto root =
		    std::filesystem::temp_directory_path() / fmt::format("tcmwd-bench-steam-{}", static_cast<long>(::getpid()));
		std::error_code error;
		std::filesystem::create_directories(root / "steamapps", error);
		const auto list = root / "steamapps" / "libraryfolders.vdf";
		{
			std::ofstream out{list, std::ios::binary | std::ios::trunc};
			out << "\"libraryfolders\"\n{\n";
			for (std::size_t i = 0; i < listed; ++i) {
				out << fmt::format("\"{}\" \"/l/{}\"\n", i, i);
			}
			out << "}\n";
			if (!out) {
				return nullptr;
			}
		}
		written = SteamRoot{root, list};
		std::atexit([] {
			std::error_code ignored;
			std::filesystem::remove_all(written->root, ignored);
		});
		return &*written;
	}

	void BM_SteamLibraries(benchmark::State& a_state)
	{
		const auto* steam = long_list();
		if (!steam) {
			tcmwd::bench::report_wrong(a_state, "the library list cannot be written");
			return;
		}
		std::string wrong;
		tcmwd::bench::run_side_by_side(a_state,
		                               {{"project",
		                                 [&] {
			                                 const auto libraries = tcmwd::check::steam_libraries(steam->root);
			                                 if (libraries.found.size() != 1 + tcmwd::check::libraries_per_file ||
			                                     libraries.skipped != listed - tcmwd::check::libraries_per_file) {
				                                 wrong = "the libraries taken and skipped are not those the list holds";
			                                 }
		                                 }},
		                                {"parse", [&] {
			                                 std::ifstream in{steam->list, std::ios::binary};
			                                 const std::string text{std::istreambuf_iterator<char>{in}, {}};
			                                 const auto top = tcmwd::check::parse_key_values(text);
			                                 if (!top || top->size() != 1 || top->front().items.size() != listed) {
				                                 wrong = "the baseline does not parse the list";
			                                 }
		                                 }}});
		if (!wrong.empty()) {
			tcmwd::bench::report_wrong(a_state, wrong);
		}
	}
} // namespace

BENCHMARK(BM_SteamLibraries)->Unit(benchmark::kMillisecond)->UseManualTime();
