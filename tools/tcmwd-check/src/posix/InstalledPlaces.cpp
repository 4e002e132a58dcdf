#include <cstdlib>

#include "games/GameSearch.h"

namespace tcmwd::check
{
	// The home folder comes from the environment alone: a static program must not ask the password
	// database, whose modules differ from one C library to the next.
	SearchPlaces installed_places()
	{
		const char* home = std::getenv("HOME");
		if (!home || *home == '\0') {
			SearchPlaces places;
			places.steam_roots.push_back({"Steam under the home folder ($HOME is not set)", std::nullopt});
			return places;
		}
		return home_places(std::filesystem::path{std::string{home}});
	}
} // namespace tcmwd::check
