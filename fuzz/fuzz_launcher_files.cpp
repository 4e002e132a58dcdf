// The launchers' lists of installed games, fed any bytes as Heroic's installed.json and
// GamesConfig file or a Lutris game's YAML: the readers end on every input, however deep its
// nesting, and what they find is text the file holds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "games/Heroic.h"
#include "games/Lutris.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	const std::string_view text{reinterpret_cast<const char*>(a_data), a_size};
	for (const auto& game : tcmwd::check::heroic_games_in(text)) {
		tcmwd::fuzz::check(!game.install_path.empty() && game.install_path.size() <= a_size);
	}
	if (const auto prefix = tcmwd::check::heroic_prefix_in(text, "1711230643")) {
		tcmwd::fuzz::check(!prefix->empty() && prefix->size() <= a_size);
	}
	if (const auto game = tcmwd::check::lutris_game_in(text)) {
		tcmwd::fuzz::check(!game->exe.empty() && game->exe.size() <= a_size);
		tcmwd::fuzz::check(!game->prefix || game->prefix->size() <= a_size);
	}
	return 0;
}
