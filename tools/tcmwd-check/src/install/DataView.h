#pragma once

// Files of the game's Data folder looked up as the game sees them: in the real Data alone, or under
// a mod manager with the enabled mods laid over it (managers/ManagedData.h). Each mod folder and
// level is listed once, at most entries_looked_at entries, and only the levels a file's name
// needs: a mod's tree is never walked.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FolderListing.h"
#include "base/LayeredView.h"
#include "base/Listings.h"
#include "managers/ManagedData.h"

namespace tcmwd::check
{
	struct DataFile
	{
		std::filesystem::path path;
		std::optional<std::string> mod; // absent for the real Data
		bool overwrite{false};          // the manager's overwrite folder gave it
		std::vector<std::string> hides; // the lower-priority mods that hold it too
	};

	// A file an enabled mod holds where the game never sees it, as a mod packed badly lays it: inside
	// a Data folder of the mod's own, or one SKSE/Plugins too deep.
	struct PackedBadly
	{
		std::string mod;
		std::string found; // relative to the mod's folder
	};

	struct DataLookup
	{
		std::optional<DataFile> file;
		std::vector<std::string> disabled;     // disabled mods that hold it
		std::vector<std::string> mohidden;     // enabled mods that hold it hidden (name.mohidden)
		std::vector<PackedBadly> packed_badly; // enabled mods that hold it in the wrong folder
	};

	class DataView
	{
	public:
		// The real Data is looked into through the check's listings; each mod folder gets its own.
		DataView(Listings& a_listings, const std::optional<ManagedData>& a_managed);

		// a_relative is relative to the game folder and starts with Data/ for a file the mods may give.
		[[nodiscard]] DataLookup find(std::string_view a_relative);

		// The folder a_relative (relative to the game folder, "Data/SKSE/Plugins") as the game sees it:
		// under a mod manager the enabled mods' folders laid over the real one, each entry naming its
		// mod; otherwise the real folder's view.
		[[nodiscard]] const FolderView& folder(std::string_view a_relative);

		// The words that say where a found file comes from (", from the mod X, which hides the copy in
		// the mod Y"); empty for the real Data.
		[[nodiscard]] static std::string origin_words(const DataFile& a_file);

	private:
		// The entry a_relative names under a_folder, listed level by level, whatever its letter case;
		// with a_hidden, the final name as the manager hides it (name.mohidden).
		[[nodiscard]] std::optional<std::filesystem::path> listed(const std::filesystem::path& a_folder,
		                                                          std::string_view a_relative, bool a_hidden = false);
		[[nodiscard]] const FolderListing& listing(const std::filesystem::path& a_folder);

		Listings& _game;
		const std::optional<ManagedData>& _managed;
		std::map<std::filesystem::path, FolderListing> _listings;
		std::map<std::string, LayeredView, std::less<>> _layered;
	};
} // namespace tcmwd::check
