// Writes a generated log for timing the checker as a whole program:
//   bench_write_log fixups|reports MIB FILE
// and prints what a summary of it must find, one "name value" a line.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GeneratedLog.h"

int main(int argc, char** argv)
{
	const auto mix = argc == 4 ? tcmwd::bench::log_mix_named(argv[1]) : std::nullopt;
	const auto mib = argc == 4 ? std::strtoull(argv[2], nullptr, 10) : 0;
	if (!mix || mib == 0) {
		std::fputs("usage: bench_write_log fixups|reports MIB FILE\n", stderr);
		return 2;
	}
	const auto log = tcmwd::bench::write_log(argv[3], *mix, static_cast<std::size_t>(mib) << 20);
	if (!log) {
		std::fprintf(stderr, "bench_write_log: %s cannot be written\n", argv[3]);
		return 1;
	}
	std::printf("bytes %zu\nlines %llu\nrounds %llu\nthreads %u\nclips %u\n", log->bytes,
	            static_cast<unsigned long long>(log->lines), static_cast<unsigned long long>(log->rounds), log->threads,
	            log->clips);
	return 0;
}
