#include "Hooks/Install.h"

namespace Hooks
{
	void Install() noexcept
	{
		// The game is not patched yet: the patches, their trampoline blocks and the log lines that
		// report them come with the code that writes them. Until then the load entry point reaches
		// this step and the engine keeps running its own code.
	}
} // namespace Hooks
