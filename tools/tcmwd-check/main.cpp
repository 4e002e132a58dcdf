// tcmwd-check: tells a player, before the game starts, whether the plugin fits the installed game.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Cli.h"

int main(int argc, char** argv)
{
	try {
		const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
		return tcmwd::check::run_cli(args, std::cout, std::cerr);
	} catch (const std::exception& e) {
		std::cerr << "tcmwd-check: " << e.what() << "\n";
	} catch (...) {
		std::cerr << "tcmwd-check: unexpected failure\n";
	}
	return tcmwd::check::exit_would_not_start;
}
