#pragma once

// Games that Lutris installed: one YAML file per game (games/*.yml), whose game section names the
// executable (exe, absolute or relative to the prefix) and the wine prefix (prefix, which may be
// missing). Only those two fields are read, from a plain block mapping as Lutris writes it.

#include <optional>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	struct LutrisGame
	{
		std::string exe;                   // as the file writes it (UTF-8)
		std::optional<std::string> prefix; // absent when the file names none
	};

	// The game section's exe and prefix; absent when the text names no exe there.
	[[nodiscard]] std::optional<LutrisGame> lutris_game_in(std::string_view a_yaml);
} // namespace tcmwd::check
