#pragma once

// The games as the mod managers' instances show them: an instance's game is checked through its
// view of Data, once per instance, in place of the plain game folder the search found.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "games/GameSearch.h"
#include "managers/ModOrganizer.h"

namespace tcmwd::check
{
	// The game an instance manages, to be checked as the instance shows it; absent (with a line in
	// a_problems) when the instance names no game folder that holds a game.
	[[nodiscard]] std::optional<FoundGame> instance_game(const ModOrganizerInstance& a_instance, std::string a_how,
	                                                     std::vector<std::string>& a_problems);

	// The instance folders a search knows of: global ones under the places' local application data,
	// and under Linux in the Windows users' folders of the wine prefixes given and of the games found.
	[[nodiscard]] std::vector<std::filesystem::path> known_instances(const SearchPlaces& a_places,
	                                                                 const std::vector<FoundGame>& a_games);

	// a_games with each instance's game in the place of the plain entry of the same folder (or
	// added), several instances of one game each an entry of its own. a_looked gets a line per
	// instance that cannot be used.
	void lay_instances_over(std::vector<FoundGame>& a_games, const std::vector<std::filesystem::path>& a_instances,
	                        const std::optional<std::string>& a_profile, std::vector<std::string>& a_looked);

	// The words of the first line for a game checked through an instance.
	[[nodiscard]] std::string instance_words(const ModOrganizerInstance& a_instance);
} // namespace tcmwd::check
