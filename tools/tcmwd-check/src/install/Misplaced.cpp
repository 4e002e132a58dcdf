/*
 * Finds files that ended up in the wrong place after unpacking or renaming by hand, and words
 * where they are and how to move them. The two searches in MisplacedSearch, one for the plugins
 * folder and one for files beside the executable, try their places in a fixed order and return the
 * first hit. misplaced_words then groups the hits by place, and place_text and place_move make a
 * sentence and a remedy for a group from its first file. Archives are a separate search by
 * extension, worded by archive_words. Found paths are relative to the game folder and use forward
 * slashes, and the folder contents come from the shared Listings.
 */
#include "install/Misplaced.h"

#include <algorithm>
#include <array>
#include <span>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/Files.h"
#include "base/Utf8.h"
#include "base/Words.h"

namespace tcmwd::check
{
	namespace
	{
		// Used for lookups as well as in the text shown, so it has forward slashes and no slash at
		// its end; callers add that themselves.
		constexpr std::string_view plugins_folder = "Data/SKSE/Plugins";

		// How mod archives spell the script extender's folder; on Windows the first finds them all.
		constexpr std::array<std::string_view, 3> extender_folder_spellings{"SKSE", "skse", "Skse"};

		constexpr std::array<std::string_view, 3> archive_extensions{".zip", ".7z", ".rar"};

		// The overload with an error code does not throw for a file system error: a path that is
		// absent or cannot be examined counts as no folder. Links are followed.
		[[nodiscard]] bool is_folder(const std::filesystem::path& a_path)
		{
			std::error_code error;
			return std::filesystem::is_directory(a_path, error);
		}

		// Links are followed here too, so a link to a file counts and one whose target is gone
		// does not.
		[[nodiscard]] bool is_file(const std::filesystem::path& a_path)
		{
			std::error_code error;
			return std::filesystem::is_regular_file(a_path, error);
		}

		// The name must be longer than the extension, which rules out a file called just ".zip"
		// and keeps the substr in range.
		[[nodiscard]] bool is_archive(std::string_view a_name) noexcept
		{
			return std::any_of(archive_extensions.begin(), archive_extensions.end(), [&](std::string_view a_ext) {
				return a_name.size() > a_ext.size() &&
				       same_ignoring_case(a_name.substr(a_name.size() - a_ext.size()), a_ext);
			});
		}

		// Whether the name is a_name with one more extension after it (x.bin.bin, x.csv.txt); an
		// archive's (x.bin.zip) is left to the archives' line: it needs unpacking, not renaming.
		[[nodiscard]] bool has_extra_extension(std::string_view a_entry, std::string_view a_name) noexcept
		{
			// The length test comes first because it guards the index and the substr after it. It
			// also asks for something behind the dot: for x.bin, the name x.bin.bin passes with 9
			// over 6, while "x.bin." fails with 6 over 6.
			return a_entry.size() > a_name.size() + 1 && a_entry[a_name.size()] == '.' &&
			       same_ignoring_case(a_entry.substr(0, a_name.size()), a_name) && !is_archive(a_entry);
		}

		// Names all the files, hence the 0 for how many more there are.
		[[nodiscard]] std::string found_list(std::span<const MisplacedFile> a_files)
		{
			std::vector<std::string> found;
			for (const auto& file : a_files) {
				found.push_back(visible_field(file.found));
			}
			return first_and_more(found, 0, sentence_list);
		}

		// The result points into the argument, which must outlive it. A name without a slash comes
		// back whole.
		[[nodiscard]] std::string_view name_of(std::string_view a_relative) noexcept
		{
			const auto slash = a_relative.rfind('/');
			return slash == std::string_view::npos ? a_relative : a_relative.substr(slash + 1);
		}

		// Where the files are and what is wrong with the place.
		[[nodiscard]] std::string place_text(std::span<const MisplacedFile> a_files, std::string_view a_exe)
		{
			if (a_files.empty()) {
				return {};
			}
			// The first file can speak for the rest because misplaced_words puts files together
			// only when both their kind of place and their folder agree.
			const auto& first = a_files.front();
			std::string where;
			switch (first.at) {
			case MisplacedAt::game_folder_plugins:
				where = fmt::format("in the game folder's own SKSE/Plugins, beside {}, where the game never looks: "
				                    "plugins go into {}",
				                    a_exe, plugins_folder);
				break;
			case MisplacedAt::too_deep:
				where = fmt::format("one SKSE/Plugins too deep, where the game never looks: an archive that holds "
				                    "SKSE/Plugins was unpacked into {} instead of Data",
				                    plugins_folder);
				break;
			case MisplacedAt::folder_under_data:
			case MisplacedAt::folder_under_game:
				where =
				    fmt::format("in {}, a folder of its own {}, where the game never looks: an archive was unpacked "
				                "into a folder named after it",
				                visible_field(first.folder),
				                first.at == MisplacedAt::folder_under_data ? "under Data" : "in the game folder");
				break;
			case MisplacedAt::extra_extension:
				where = "under a name with an extra extension, which the game does not open: Windows hides the "
				        "extensions it knows, so a file renamed in Explorer keeps the one it had";
				break;
			case MisplacedAt::data_folder:
				where = fmt::format("in Data, where the script extender's files are never started: they go beside {}",
				                    a_exe);
				break;
			// For this kind, folder is the one the game reads and the file should go to. For the
			// two folder kinds it is the folder the file was found in.
			case MisplacedAt::letter_case:
				where = fmt::format("in a folder whose name differs from {} only in letter case: the file system "
				                    "keeps both, and the game reads {} alone",
				                    first.folder, first.folder);
				break;
			}
			return fmt::format("{} {} there instead, {}", found_list(a_files), a_files.size() == 1 ? "is" : "are",
			                   where);
		}

		// The move that mends it.
		[[nodiscard]] std::string place_move(std::span<const MisplacedFile> a_files, std::string_view a_exe)
		{
			if (a_files.empty()) {
				return {};
			}
			const auto& first = a_files.front();
			const auto found = found_list(a_files);
			// beside_executable gives a bare name as the expected path and plugins_file one that
			// starts with Data/SKSE/Plugins, so a slash tells the two apart.
			const bool besideExecutable = first.expected.find('/') == std::string::npos;
			switch (first.at) {
			case MisplacedAt::extra_extension: {
				// Each file needs its own pair of names here, such as "Data/SKSE/Plugins/x.bin.bin
				// to x.bin", so the joined list of found files will not do.
				std::vector<std::string> renames;
				for (const auto& file : a_files) {
					renames.push_back(fmt::format("{} to {}", visible_field(file.found), name_of(file.expected)));
				}
				return fmt::format("rename {} (in Explorer, View, Show, File name extensions shows whole names)",
				                   fmt::join(renames, ", "));
			}
			case MisplacedAt::data_folder:
				return fmt::format("move {} into the game folder, beside {}", found, a_exe);
			case MisplacedAt::letter_case:
				return fmt::format("move {} to {}", found, first.folder);
			case MisplacedAt::folder_under_data:
			case MisplacedAt::folder_under_game:
				// Both searches yield the folder kinds, so the kind alone does not say where the
				// file belongs.
				if (besideExecutable) {
					return fmt::format("move {} into the game folder, beside {} (and what else {} holds, keeping its "
					                   "folders)",
					                   found, a_exe, visible_field(first.folder));
				}
				return fmt::format(
				    "move {} to {} (and what else {} holds into Data, keeping its folders), or install the "
				    "archive with your mod manager",
				    found, plugins_folder, visible_field(first.folder));
			case MisplacedAt::game_folder_plugins:
			case MisplacedAt::too_deep:
				break;
			}
			return fmt::format("move {} to {}", found, plugins_folder);
		}
	} // namespace

	MisplacedSearch::MisplacedSearch(Listings& a_listings) : _listings(a_listings) {}

	// Works on the text of the paths without touching the disk, so links are not resolved. The
	// path must begin with the game folder as the listings spell it, or the result would climb out
	// with "..".
	std::string MisplacedSearch::relative(const std::filesystem::path& a_path) const
	{
		std::string text;
		// Joined by hand so that the separator is a forward slash on Windows too, which name_of
		// and the texts count on.
		for (const auto& part : a_path.lexically_relative(_listings.game_folder())) {
			text += (text.empty() ? "" : "/") + utf8(part);
		}
		return text;
	}

	// Looks one level down, for paths such as Data/SomeMod/SKSE/Plugins/x.bin, and returns the
	// first hit. An empty a_folder stands for the game folder.
	std::optional<MisplacedFile> MisplacedSearch::in_folders_below(std::string_view a_folder, std::string_view a_name,
	                                                               MisplacedAt a_at, const std::string& a_expected)
	{
		const auto& listing = _listings.folder(a_folder);
		// Left empty for the game folder, so that the path looked up does not start with a slash.
		const auto below = a_folder.empty() ? std::string{} : fmt::format("{}/", a_folder);
		for (const auto& entry : listing.entries()) {
			// The game's own Data folder is where the file belongs, not a folder of its own.
			if (!entry.is_folder() ||
			    (a_at == MisplacedAt::folder_under_game && same_ignoring_case(entry.name, "Data"))) {
				continue;
			}
			for (const auto spelling : extender_folder_spellings) {
				if (!is_folder(entry.path / std::string{spelling})) {
					continue;
				}
				const auto found =
				    _listings.find(fmt::format("{}{}/{}/Plugins/{}", below, entry.name, spelling, a_name));
				if (found && found->is_file()) {
					return MisplacedFile{a_expected, relative(found->path), a_at, relative(entry.path)};
				}
				// The first spelling that exists settles this entry, whether or not the file was
				// in it; where letter case is ignored, the other spellings would lead to the same
				// folder again.
				break;
			}
		}
		return std::nullopt;
	}

	// Walks down from the game folder and keeps each spelling of a part it meets, then looks for
	// the file in the folders reached, except the one the game reads.
	std::optional<MisplacedFile> MisplacedSearch::in_other_letter_case(std::string_view a_name,
	                                                                   const std::string& a_expected)
	{
		// Absent when there is no such folder. Nothing is skipped in the last loop then, and the
		// usual spelling stands in as the place to move the file to.
		const auto read = _listings.find_path(plugins_folder);
		// Each spelling of Data, then of SKSE in each, then of Plugins: a few folders per level at most.
		constexpr std::size_t spellings_kept = 8;
		struct Folder
		{
			std::string relative; // as the listings name it
			std::filesystem::path path;
		};
		// The walk starts at the game folder under an empty name, which is why the names below are
		// joined with a slash only from the second part on.
		std::vector<Folder> level{{{}, _listings.game_folder()}};
		for (const std::string_view part : {"Data", "SKSE", "Plugins"}) {
			std::vector<Folder> next;
			for (const auto& folder : level) {
				for (const auto& entry : _listings.folder(folder.relative).entries()) {
					// The limit counts the whole level and not one parent's folders, so the walk
					// holds at most eight folders at a time.
					if (entry.is_folder() && same_ignoring_case(entry.name, part) && next.size() < spellings_kept) {
						next.push_back(
						    {folder.relative.empty() ? entry.name : fmt::format("{}/{}", folder.relative, entry.name),
						     entry.path});
					}
				}
			}
			// If no folder matched a part, the level is empty from here on, the loops have nothing
			// to do and the search ends with no result.
			level = std::move(next);
		}
		for (const auto& folder : level) {
			if (read && folder.path == *read) {
				continue;
			}
			if (const auto found = _listings.find(fmt::format("{}/{}", folder.relative, a_name));
			    found && found->is_file()) {
				return MisplacedFile{a_expected, relative(found->path), MisplacedAt::letter_case,
				                     read ? relative(*read) : std::string{plugins_folder}};
			}
		}
		return std::nullopt;
	}

	// A file in its right place is not a hit: the search by letter case skips the folder the game
	// reads, and the extension test asks for a longer name. The order decides which place is
	// reported when the file lies in several.
	std::optional<MisplacedFile> MisplacedSearch::plugins_file(std::string_view a_name)
	{
		const auto expected = fmt::format("{}/{}", plugins_folder, a_name);
		if (auto found = in_other_letter_case(a_name, expected)) {
			return found;
		}
		for (const auto& entry : _listings.folder(plugins_folder).entries()) {
			if (!entry.is_folder() && has_extra_extension(entry.name, a_name)) {
				return MisplacedFile{expected, relative(entry.path), MisplacedAt::extra_extension, {}};
			}
		}
		// The two fixed places are Data/SKSE/Plugins/SKSE/Plugins and SKSE/Plugins in the game
		// folder. Neither needs a folder recorded, as the kind says it all.
		for (const auto& [folder, at] : {std::pair{fmt::format("{}/", plugins_folder), MisplacedAt::too_deep},
		                                 std::pair{std::string{}, MisplacedAt::game_folder_plugins}}) {
			const auto found = _listings.find(fmt::format("{}SKSE/Plugins/{}", folder, a_name));
			if (found && found->is_file()) {
				return MisplacedFile{expected, relative(found->path), at, {}};
			}
		}
		// These two go last because they have to go through the folders one by one, while the
		// places before them are known by name.
		if (auto found = in_folders_below("Data", a_name, MisplacedAt::folder_under_data, expected)) {
			return found;
		}
		return in_folders_below("", a_name, MisplacedAt::folder_under_game, expected);
	}

	std::optional<MisplacedFile> MisplacedSearch::beside_executable(std::string_view a_name)
	{
		const std::string expected{a_name};
		// Data must be tried before the walk below, which meets Data as a folder of the game
		// folder and would report the file as lying in a folder of its own.
		if (const auto found = _listings.folder("Data").find(a_name); found && found->is_file()) {
			return MisplacedFile{expected, relative(found->path), MisplacedAt::data_folder, {}};
		}
		// The script extender's archive holds a folder of its own (skse64_2_02_06) around its files.
		const auto name = path_from_utf8(a_name);
		// The walk joins real paths and cannot go on without one; the lookup in Data takes the
		// name as text.
		if (!name) {
			return std::nullopt;
		}
		for (const auto& [folder, at] : {std::pair{std::string_view{}, MisplacedAt::folder_under_game},
		                                 std::pair{std::string_view{"Data"}, MisplacedAt::folder_under_data}}) {
			for (const auto& entry : _listings.folder(folder).entries()) {
				// Asks the disk and not the listings, one level down, so the file system decides
				// whether letter case matters.
				if (entry.is_folder() && is_file(entry.path / *name)) {
					return MisplacedFile{expected, relative(entry.path / *name), at, relative(entry.path)};
				}
			}
		}
		return std::nullopt;
	}

	// Looks directly in the three folders, not below them, with the plugins folder first.
	// archive_words names the first few, so this order decides which archives are shown by name.
	std::vector<std::string> MisplacedSearch::archives()
	{
		std::vector<std::string> found;
		for (const auto folder : {std::string_view{plugins_folder}, std::string_view{"Data"}, std::string_view{}}) {
			for (const auto& entry : _listings.folder(folder).entries()) {
				if (!entry.is_folder() && is_archive(entry.name)) {
					found.push_back(relative(entry.path));
				}
			}
		}
		return found;
	}

	// Short labels, where place_text gives whole sentences. Data's label stands after the switch,
	// so the function returns something for any value.
	std::string_view misplaced_name(MisplacedAt a_at) noexcept
	{
		switch (a_at) {
		case MisplacedAt::game_folder_plugins:
			return "game folder SKSE/Plugins";
		case MisplacedAt::too_deep:
			return "one SKSE/Plugins too deep";
		case MisplacedAt::folder_under_data:
			return "folder under Data";
		case MisplacedAt::folder_under_game:
			return "folder under the game folder";
		case MisplacedAt::extra_extension:
			return "extra extension";
		case MisplacedAt::letter_case:
			return "other letter case";
		case MisplacedAt::data_folder:
			break;
		}
		return "Data";
	}

	// Takes the list by value so that its files can be moved into the groups. An empty list gives
	// two empty texts.
	MisplacedWords misplaced_words(std::vector<MisplacedFile> a_found, std::string_view a_exe)
	{
		// One sentence per place, in the order first found.
		std::vector<std::vector<MisplacedFile>> places;
		for (auto& file : a_found) {
			const auto place = std::find_if(places.begin(), places.end(), [&](const auto& a_place) {
				// A group is created with a file in it, so front() is valid. Two files in Data/A
				// and one in Data/B share a kind but not a folder, and so make two groups with a
				// sentence each.
				return a_place.front().at == file.at && a_place.front().folder == file.folder;
			});
			if (place == places.end()) {
				places.push_back({std::move(file)});
			} else {
				place->push_back(std::move(file));
			}
		}
		std::vector<std::string> texts;
		std::vector<std::string> moves;
		for (const auto& place : places) {
			texts.push_back(place_text(place, a_exe));
			moves.push_back(place_move(place, a_exe));
		}
		// Both lists were filled in the same loop, so the sentences and the moves come in the same
		// order.
		return {fmt::format("{}", fmt::join(texts, "; ")), fmt::format("{}", fmt::join(moves, "; "))};
	}

	// Expects at least one archive and one missing file, as the sentence is built around both. The
	// wording says "may hold" because the archives are judged by name and not opened.
	MisplacedWords archive_words(const std::vector<std::string>& a_archives, const std::vector<std::string>& a_missing,
	                             std::size_t a_named, std::string_view a_exe)
	{
		// The smaller of the two keeps the loop in range and the subtraction below from wrapping.
		// With five archives and three to be named, three are shown and two are left for the count
		// of the rest.
		const auto shown = std::min(a_archives.size(), a_named);
		std::vector<std::string> visible;
		for (std::size_t i = 0; i < shown; ++i) {
			visible.push_back(visible_field(a_archives[i]));
		}
		const auto names = first_and_more(visible, a_archives.size() - shown, comma_list);
		const auto missing = first_and_more(a_missing, 0, sentence_list);
		// Singular or plural follows the whole number of archives, not the number shown: one named
		// out of five is still worded as several.
		const bool one = a_archives.size() == 1;
		return {fmt::format("{} {}, which the game does not open: {} may hold {}, which {} missing", names,
		                    one ? "is an archive" : "are archives", one ? "it" : "one", missing,
		                    a_missing.size() == 1 ? "is" : "are"),
		        fmt::format("install {} with your mod manager, or unpack {} where {} folders belong (an SKSE folder "
		                    "into Data, the script extender's own files beside {})",
		                    one ? "it" : "each", one ? "it" : "each", one ? "its" : "their", a_exe)};
	}
} // namespace tcmwd::check
