#pragma once

namespace Hooks
{
	// Makes the seam answer with the running game's engine services: four of them bound while the
	// plugin image initialised, the others resolved afresh at each use. Only the plugin calls this;
	// linking it binds addresses in the game, which a program without the game cannot survive.
	void BindGameEngineServices() noexcept;
} // namespace Hooks
