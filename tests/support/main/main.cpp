// The entry of every test program that has no entry of its own: the gtest suite, its output
// unbuffered from the first line.

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
	// msvcrt buffers a pipe fully: unbuffered, whatever was printed is in the output even when the
	// process is ended from outside, and a program that ran has always left its first line there
	// (the wrapper that runs it under wine tells a start that never ran by that).
	std::setvbuf(stdout, nullptr, _IONBF, 0);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
