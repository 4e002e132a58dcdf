// The baseline of the checker's log reading as a whole program, built as the checker is:
//   bench_four_fields FILE
// prints the lines it cut and the threads it counted.

#include <cstdio>

#include "FourFields.h"

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fputs("usage: bench_four_fields FILE\n", stderr);
		return 2;
	}
	const auto counts = tcmwd::bench::four_fields(argv[1]);
	std::printf("lines %llu\nthreads %zu\nmessage bytes %llu\n", static_cast<unsigned long long>(counts.lines),
	            counts.per_thread.size(), static_cast<unsigned long long>(counts.message_bytes));
	return counts.lines > 0 ? 0 : 1;
}
