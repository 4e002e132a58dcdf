// The simulated game's entry: a scene when one is asked for, otherwise the game's test suite.

#include <gtest/gtest.h>

#include "Scene.h"

int main(int argc, char** argv)
{
	if (const auto code = tcmwd::game::run_requested_scene()) {
		return *code;
	}
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
