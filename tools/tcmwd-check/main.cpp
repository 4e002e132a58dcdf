// tcmwd-check: tells a player, before the game starts, whether the plugin fits the installed game.

#include <algorithm>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/Program.h"
#include "base/TextPieces.h"
#include "cli/Cli.h"

namespace
{
	int run(const std::vector<std::string>& a_args, std::ostream& a_out, std::ostringstream& a_err)
	{
		try {
			return tcmwd::check::run_cli(a_args, a_out, a_err);
		} catch (const std::exception& e) {
			a_err << "tcmwd-check: " << e.what() << "\n";
		} catch (...) {
			a_err << "tcmwd-check: unexpected failure\n";
		}
		return tcmwd::check::exit_would_not_start;
	}
} // namespace

int main(int argc, char** argv)
{
	using namespace tcmwd::check;
	int code = exit_would_not_start;
	try {
		const auto args = program_arguments(argc, argv);
		// The report goes out in pieces as it is written.
		TextPieces pieces{[](std::string_view a_piece) { return write_text(Stream::out, a_piece); }};
		std::ostream out{&pieces};
		std::ostringstream err;
		code = run(args, out, err);
		// A report that did not reach its reader is no answer: a full disk must not pass for one. A log
		// followed has gone out line by line already, and ends quietly when its reader went away.
		if (!pieces.finish()) {
			code = std::max(code, exit_would_not_start);
			err << "tcmwd-check: the report could not be written (the disk may be full)\n";
		}
		static_cast<void>(write_text(Stream::err, err.str()));
		// Started from Explorer or a mod manager, the window would close before anyone read it.
		if (may_wait(args) && console_is_own()) {
			wait_for_enter();
		}
	} catch (const std::exception& e) {
		// Before run(): the arguments themselves could not be taken in.
		static_cast<void>(write_text(Stream::err, std::string{"tcmwd-check: "} + e.what() + "\n"));
	} catch (...) {
		// Only memory can run out here, with nothing left to say it with.
	}
	return code;
}
