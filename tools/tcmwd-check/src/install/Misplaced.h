#pragma once

// Where players put the game's files by mistake, looked at when a file is not where the game
// looks: the game folder's own SKSE/Plugins, one SKSE/Plugins too deep, a folder of its own one
// level under Data or under the game folder (an archive unpacked into a folder named after it), a
// name with an extra extension, Data for what belongs beside the executable, a second Data, SKSE or
// Plugins spelt in other letters (a case-sensitive file system keeps both); and the archives that
// may still hold a file. A fixed set of name tests and one capped listing of each folder (the game
// folder, Data, Data/SKSE/Plugins): never a walk of Data, which in a modded game holds hundreds of
// thousands of files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Listings.h"

namespace tcmwd::check
{
	enum class MisplacedAt : std::uint8_t
	{
		game_folder_plugins, // the game folder's own SKSE/Plugins, beside the executable
		too_deep,            // Data/SKSE/Plugins/SKSE/Plugins
		folder_under_data,   // Data/<folder>/SKSE/Plugins, or Data/<folder> for the executable's neighbours
		folder_under_game,   // <folder>/SKSE/Plugins in the game folder, or <folder> for the executable's neighbours
		extra_extension,     // Data/SKSE/Plugins/<name>.<more>
		data_folder,         // Data, for a file that belongs beside the executable
		letter_case,         // a second Data, SKSE or Plugins that differs from the game's only in letter case
	};

	struct MisplacedFile
	{
		std::string expected; // where the game looks for it, relative to the game folder
		std::string found;    // where it is, relative to the game folder
		MisplacedAt at{MisplacedAt::game_folder_plugins};
		std::string folder; // of folder_under_*: the folder of its own; of letter_case: the folder the game
		                    // reads (relative to the game folder)
	};

	class MisplacedSearch
	{
	public:
		explicit MisplacedSearch(Listings& a_listings);

		// A file that the game looks for in Data/SKSE/Plugins; the first place found.
		[[nodiscard]] std::optional<MisplacedFile> plugins_file(std::string_view a_name);
		// A file that belongs beside the executable (the script extender's).
		[[nodiscard]] std::optional<MisplacedFile> beside_executable(std::string_view a_name);
		// The archives (.zip, .7z, .rar) in Data/SKSE/Plugins, Data and the game folder, relative to it.
		[[nodiscard]] std::vector<std::string> archives();

	private:
		[[nodiscard]] std::string relative(const std::filesystem::path& a_path) const;
		// The file in a Data/SKSE/Plugins spelt in other letters than the one the game reads.
		[[nodiscard]] std::optional<MisplacedFile> in_other_letter_case(std::string_view a_name,
		                                                                const std::string& a_expected);
		// The first folder of its own below a folder (relative to the game folder) that holds
		// SKSE/Plugins/<name>.
		[[nodiscard]] std::optional<MisplacedFile> in_folders_below(std::string_view a_folder, std::string_view a_name,
		                                                            MisplacedAt a_at, const std::string& a_expected);

		Listings& _listings;
	};

	// For tools: "game folder SKSE/Plugins", "one SKSE/Plugins too deep", ...
	[[nodiscard]] std::string_view misplaced_name(MisplacedAt a_at) noexcept;

	struct MisplacedWords
	{
		std::string text;
		std::string remedy;
	};

	// The words for the files of one line found elsewhere, one sentence per place ("SKSE/Plugins/x.dll
	// is there instead, in ..."), and the moves that mend them; a_exe is the executable's name.
	[[nodiscard]] MisplacedWords misplaced_words(std::vector<MisplacedFile> a_found, std::string_view a_exe);

	// The words on archives that may hold the files found nowhere (a_missing: "the plugin file",
	// "skse64_loader.exe"); at most a_named archives are named.
	[[nodiscard]] MisplacedWords archive_words(const std::vector<std::string>& a_archives,
	                                           const std::vector<std::string>& a_missing, std::size_t a_named,
	                                           std::string_view a_exe);
} // namespace tcmwd::check
