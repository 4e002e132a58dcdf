#pragma once

// A game session: the simulated game places its engine (GameEngine.h) and its address library,
// the simulated host loads the real plugin, and the engine then runs its patched code. The scene
// "game_session" reports what the installation left in the game's memory and what the engine's
// own code saw; the test reads the plugin's log file afterwards.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Scene.h"

namespace tcmwd::game
{
	struct Session
	{
		std::string variant;
		std::optional<std::string> realLibrary; // a file of the real address libraries' folder
		std::optional<std::string> folder;      // the game's own folder name, where the library has room for it
		bool hostPool{false};                   // the host's trampoline interface hands out blocks
		std::vector<std::uint64_t> zeroIds;     // the generated library maps these to offset 0
		std::vector<std::uint64_t> missingIds;  // the generated library leaves these out
		bool plainAnnotations{false};           // the clip's annotations carry no payload text
		std::optional<std::string> unwritable;  // "call-b" or "class-table": lies where no write can go
		bool redirectedCallA{false};            // another component redirected call A before the plugin came
		// Function names: "annotations", "call_a", "call_b"; places: those and "nops".
		std::optional<std::string> movedCall;  // its call lies a few bytes past the table's offset
		std::optional<std::string> dataTarget; // its call leads to data, not code
		bool writeCopyCode{false};             // code pages are execute-writecopy
		bool emptyActivateEntry{false};        // the class table's Activate entry holds 0
		// OtherPlugin.dll, loaded before the plugin, takes these places with a call or with a jump.
		std::vector<std::string> otherCalls;
		std::vector<std::string> otherJumps;
		// It takes the no-operation site with a jump longer than five bytes: 6 (FF 25) or 12 (48 B8).
		int otherLongJump{0};
		bool drive{true};       // run the engine's code after the installation
		unsigned threads{0};    // engine threads that run the code at once
		unsigned iterations{0}; // per thread
	};

	[[nodiscard]] SceneResult run_session(const Session& a_session, const std::filesystem::path& a_dir = {});

	// The log messages ("[level] message") of one driven session, in order.
	[[nodiscard]] std::vector<std::string> installation_lines();
	[[nodiscard]] std::vector<std::string> fixup_lines();
	[[nodiscard]] std::vector<std::string> activation_lines(bool a_bindingTrigger);
	// Everything a single-threaded session writes after the version line (and the folder warning).
	[[nodiscard]] std::vector<std::string> driven_lines();
	// What one engine thread writes in one iteration.
	[[nodiscard]] std::vector<std::string> iteration_lines();
} // namespace tcmwd::game
