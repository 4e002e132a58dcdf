// A mod manager's instance files, fed any bytes as ModOrganizer.ini or a profile's modlist.txt:
// the readers end on every input, what they read is no longer than the text (an escape never
// grows it by more than its own bytes' UTF-8), and no mod name they keep leaves the mods folder.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "base/Files.h"
#include "managers/ModList.h"
#include "managers/ModOrganizerIni.h"

namespace
{
	void check_value(const std::optional<std::string>& a_value, std::size_t a_size)
	{
		tcmwd::fuzz::check(!a_value || a_value->size() <= a_size);
	}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	const std::string_view text{reinterpret_cast<const char*>(a_data), a_size};
	const auto settings = tcmwd::check::mod_organizer_settings_in(text);
	for (const auto* value : {&settings.game_path, &settings.selected_profile, &settings.base_directory,
	                          &settings.mod_directory, &settings.profiles_directory, &settings.overwrite_directory}) {
		check_value(*value, a_size);
		static_cast<void>(tcmwd::check::with_base_dir(*value, "C:/base"));
	}
	const auto list = tcmwd::check::mod_list_in(text);
	tcmwd::fuzz::check(list.mods.size() <= tcmwd::check::mod_list_limit);
	for (const auto& mod : list.mods) {
		tcmwd::fuzz::check(mod.state == tcmwd::check::ModState::unmanaged ||
		                   tcmwd::check::is_plain_folder_name(mod.name));
		tcmwd::fuzz::check(!mod.name.ends_with("_separator"));
	}
	return 0;
}
