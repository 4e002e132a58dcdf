/*
 * Turns the text of modlist.txt into entries in file order, which is their priority order, and
 * keeps refused names apart for the caller to report.
 */
#include "managers/ModList.h"

#include "base/Files.h"
#include "base/TextFile.h"

namespace tcmwd::check
{
	ModList mod_list_in(std::string_view a_text)
	{
		ModList list;
		std::size_t read = 0;
		for (const auto line : text_lines(without_bom(a_text))) {
			if (line.empty() || line.starts_with('#')) {
				continue;
			}
			// Counted before the line is judged, so separators, refused names and lines with an
			// unknown mark use up the limit too.
			if (++read > mod_list_limit) {
				list.cut_short = true;
				break;
			}
			ModState state;
			switch (line.front()) {
			case '+':
				state = ModState::enabled;
				break;
			case '-':
				state = ModState::disabled;
				break;
			case '*':
				state = ModState::unmanaged;
				break;
			default:
				continue;
			}
			const auto name = line.substr(1);
			if (name.ends_with("_separator")) {
				continue;
			}
			if (state != ModState::unmanaged && !is_plain_folder_name(name)) {
				list.refused.emplace_back(name);
				continue;
			}
			list.mods.push_back({std::string{name}, state});
		}
		return list;
	}
} // namespace tcmwd::check
