#pragma once

namespace Hooks
{
	// Patches the running game so that the repair takes part in it. Called once, by the load
	// entry point, after the host's interfaces have been taken.
	void Install() noexcept;
} // namespace Hooks
