// The simulated game's entry: a scene when one is asked for, otherwise the game's test suite.

#include <cstdio>

#include <gtest/gtest.h>

#include "Scene.h"

int main(int argc, char** argv)
{
	// msvcrt buffers a pipe fully: unbuffered, whatever was printed is in the output even when the
	// process is ended from outside.
	std::setvbuf(stdout, nullptr, _IONBF, 0);
	if (const auto code = tcmwd::game::run_requested_scene()) {
		return *code;
	}
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
