/*
 * Reads the text of two kinds of Heroic file, the list of installed games and one game's settings,
 * without opening files itself. Both readers go through parsed, which does not throw on malformed
 * text, and text_of, which gives a string only where the value is one, so text of the wrong shape
 * ends as no result.
 */
#include "games/Heroic.h"

#include <nlohmann/json.hpp>

#include "base/TextFile.h"

namespace tcmwd::check
{
	namespace
	{
		using json = nlohmann::json;

		// Heroic's files are a few levels deep; deeper values are dropped while parsing.
		constexpr int depth_kept = 8;

		[[nodiscard]] json parsed(std::string_view a_text)
		{
			const auto text = without_bom(a_text);
			const json::parser_callback_t shallow = [](int a_depth, json::parse_event_t, json&) {
				return a_depth <= depth_kept;
			};
			// The last argument turns exceptions off: malformed text gives a discarded value,
			// which is neither object nor array, so the callers' type checks cover it.
			return json::parse(text.begin(), text.end(), shallow, false);
		}

		[[nodiscard]] std::optional<std::string> text_of(const json& a_object, std::string_view a_key)
		{
			if (!a_object.is_object()) {
				return std::nullopt;
			}
			const auto it = a_object.find(a_key);
			if (it == a_object.end() || !it->is_string()) {
				return std::nullopt;
			}
			return it->get<std::string>();
		}
	} // namespace

	std::vector<HeroicGame> heroic_games_in(std::string_view a_installed)
	{
		const auto top = parsed(a_installed);
		// Points into top, so neither form of the list is copied; top has to outlive it.
		const json* list = &top;
		if (top.is_object()) {
			const auto it = top.find("installed");
			if (it == top.end()) {
				return {};
			}
			list = &*it;
		}
		std::vector<HeroicGame> games;
		if (!list->is_array()) {
			return games;
		}
		for (const auto& entry : *list) {
			auto path = text_of(entry, "install_path");
			if (!path || path->empty()) {
				continue;
			}
			// A missing appName does not lose the game; its name is then empty.
			games.push_back({text_of(entry, "appName").value_or(""), std::move(*path)});
		}
		return games;
	}

	std::optional<std::string> heroic_prefix_in(std::string_view a_config, std::string_view a_appName)
	{
		const auto top = parsed(a_config);
		if (!top.is_object()) {
			return std::nullopt;
		}
		// The game's own entry goes first; the top-level winePrefix counts only when that entry is
		// missing or names none.
		if (const auto it = top.find(std::string{a_appName}); it != top.end()) {
			if (auto prefix = text_of(*it, "winePrefix"); prefix && !prefix->empty()) {
				return prefix;
			}
		}
		auto prefix = text_of(top, "winePrefix");
		return prefix && !prefix->empty() ? prefix : std::nullopt;
	}
} // namespace tcmwd::check
