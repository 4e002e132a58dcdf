// The views of a game's folders: each entry's kind, each folder's state, names found in any letter
// case through the listings, and a check that goes by the views it is given, not by the disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "GameFolder.h"
#include "base/FolderListing.h"
#include "base/LayeredView.h"
#include "base/Listings.h"
#include "install/Check.h"
#include "install/Checker.h"

using namespace tcmwd::check;
using tcmwd::check::test::GameFolder;

namespace
{
	const REL::Version se_version{1, 5, 97, 0};

#ifndef _WIN32
	// Compares names exactly, letter case included, unlike the views' own find. The pointer leads
	// into the view's entries, so it is good only while the view lives; null means no such name.
	[[nodiscard]] const ListedEntry* entry_named(const FolderView& a_view, const std::string& a_name)
	{
		for (const auto& entry : a_view.entries()) {
			if (entry.name == a_name) {
				return &entry;
			}
		}
		return nullptr;
	}
#endif

	// A mod manager's view in small: Data/SKSE/Plugins shows a mod's folder instead of the game's own.
	class ModOverPlugins final : public Listings
	{
	public:
		ModOverPlugins(std::filesystem::path a_game, std::filesystem::path a_mod)
		    : Listings(std::move(a_game)), _mod(std::move(a_mod))
		{}

		std::vector<std::string> made; // the folders whose views were made, in order

	protected:
		// Listings calls this when it needs a folder's view. For one folder the path is exchanged
		// for the mod's before the base class makes the view, so the caller still asks under the
		// game's name. The comparison is exact and relies on the folder being asked for in this
		// spelling.
		std::unique_ptr<FolderView> make_view(const std::string& a_relative,
		                                      const std::optional<std::filesystem::path>& a_path) override
		{
			// Noted before the view is made, so a folder that turns out to be absent is recorded
			// too.
			made.push_back(a_relative);
			return Listings::make_view(a_relative, a_relative == "Data/SKSE/Plugins" ? _mod : a_path);
		}

	private:
		std::filesystem::path _mod;
	};
} // namespace

TEST(FolderView, EachEntryHasItsKind)
{
#ifdef _WIN32
	GTEST_SKIP() << "links and FIFOs are made with the POSIX calls";
#else
	GameFolder folder;
	folder.write("file.esp", std::string_view{"x"});
	std::filesystem::create_directories(folder.path() / "folder");
	// The link targets are relative and are resolved from the folder that holds the link, not from
	// the current folder.
	std::filesystem::create_symlink("file.esp", folder.path() / "to-file");
	std::filesystem::create_directory_symlink("folder", folder.path() / "to-folder");
	std::filesystem::create_symlink("gone.esp", folder.path() / "dangling");
	// A link to itself never reaches a target. As an entry it is therefore expected to be
	// dangling, just like the link to a file that was never made.
	std::filesystem::create_symlink("loop", folder.path() / "loop");
	ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);

	const FolderListing listing{folder.path()};
	EXPECT_EQ(listing.state(), FolderState::listed);
	struct Case
	{
		std::string name;
		EntryKind kind;
		bool is_file;
		bool is_folder;
	};
	const std::vector<Case> cases{
	    {"file.esp", EntryKind::file, true, false},
	    {"folder", EntryKind::folder, false, true},
	    {"to-file", EntryKind::link_to_file, true, false},
	    {"to-folder", EntryKind::link_to_folder, false, true},
	    {"dangling", EntryKind::dangling_link, false, false},
	    {"loop", EntryKind::dangling_link, false, false},
	    {"fifo", EntryKind::other, false, false},
	};
	ASSERT_EQ(listing.entries().size(), cases.size());
	for (const auto& c : cases) {
		const auto* entry = entry_named(listing, c.name);
		ASSERT_NE(entry, nullptr) << c.name;
		EXPECT_EQ(entry->kind, c.kind) << c.name;
		EXPECT_EQ(entry->is_file(), c.is_file) << c.name;
		EXPECT_EQ(entry->is_folder(), c.is_folder) << c.name;
		// A plain listing of the disk names no source. LayeredView is what fills it in.
		EXPECT_TRUE(entry->source.empty()) << c.name;
	}
#endif
}

TEST(FolderView, AFolderSaysWhetherItIsThereAndWasReadWhole)
{
	GameFolder folder;
	folder.write("a file", std::string_view{"x"});
	for (int i = 0; i < 3; ++i) {
		folder.write("many/" + std::to_string(i), std::string_view{"x"});
	}
	struct Case
	{
		std::optional<std::filesystem::path> folder;
		std::size_t limit;
		FolderState state;
		std::size_t entries;
	};
	// A folder with exactly as many entries as the limit is still read whole: 3 of 3 is listed,
	// and only 2 of 3 is cut short. No path at all and a path to nothing are both absent.
	const std::vector<Case> cases{
	    {std::nullopt, entries_looked_at, FolderState::absent, 0},
	    {folder.path() / "nothing here", entries_looked_at, FolderState::absent, 0},
	    {folder.path() / "a file", entries_looked_at, FolderState::not_a_folder, 0},
	    {folder.path() / "many", 3, FolderState::listed, 3},
	    {folder.path() / "many", 2, FolderState::cut_short, 2},
	};
	for (const auto& c : cases) {
		const FolderListing listing{c.folder, c.limit};
		const auto name = c.folder ? c.folder->filename().string() : std::string{"none"};
		EXPECT_EQ(listing.state(), c.state) << name;
		EXPECT_EQ(listing.entries().size(), c.entries) << name;
		// None of these states is a failure of the system, so even an absent folder carries no
		// error.
		EXPECT_FALSE(listing.error()) << name;
	}
}

TEST(FolderView, AFolderThatCannotBeReadSaysTheSystemsError)
{
#ifdef _WIN32
	GTEST_SKIP() << "a link that leads round in a loop is made with the POSIX calls";
#else
	GameFolder folder;
	std::filesystem::create_directory_symlink("loop", folder.path() / "loop");
	// Here the looping link is the folder to be read, not an entry in one. The system's error is
	// then kept, and the state differs from absent.
	const FolderListing loop{folder.path() / "loop"};
	EXPECT_EQ(loop.state(), FolderState::unreadable);
	EXPECT_EQ(loop.error(), std::errc::too_many_symbolic_link_levels);
	EXPECT_FALSE(loop.error().message().empty());
#endif
}

TEST(FolderView, AFolderWithoutPermissionsIsUnreadable)
{
#ifdef _WIN32
	GTEST_SKIP() << "permissions are set with the POSIX calls";
#else
	if (::geteuid() == 0) {
		GTEST_SKIP() << "a folder without permissions is readable to root: check.unprivileged runs this as nobody";
	}
	GameFolder folder;
	folder.write("locked/SkyrimSE.exe", std::string_view{"MZ"});
	// With only the execute permission the folder can be passed through but its names can't be
	// listed, which is what sets the two results apart.
	std::filesystem::permissions(folder.path() / "locked", std::filesystem::perms::owner_exec);
	const FolderListing locked{folder.path() / "locked"};
	// Passed through but not read: the exact name is still found, as the game would find it.
	const bool found = locked.find("SkyrimSE.exe").has_value();
	// The permissions come back before anything is checked, so no locked folder is left behind for
	// the cleanup. The lookup above has to come before this line, or it would prove nothing.
	std::filesystem::permissions(folder.path() / "locked", std::filesystem::perms::owner_all);
	EXPECT_EQ(locked.state(), FolderState::unreadable);
	EXPECT_EQ(locked.error(), std::errc::permission_denied);
	EXPECT_TRUE(found);
#endif
}

TEST(Listings, APathIsFoundInAnyLetterCaseThroughTheListings)
{
	GameFolder game;
	// The folders are in small letters on disk and are asked for below in other spellings, so an
	// exact join would miss them where letter case counts.
	game.write("data/skse/plugins/Version-1-5-97-0.bin", std::string_view{"x"});
	game.write("Data2/file", std::string_view{"x"});
	Listings listings{game.path()};
	struct Case
	{
		std::string asked;
		bool found;
		std::string name; // the entry's name as the folder holds it
	};
	// A doubled slash is passed over, and a trailing one gives the folder itself under its name on
	// disk. An empty path finds nothing.
	const std::vector<Case> cases{
	    {"Data/SKSE/Plugins/version-1-5-97-0.bin", true, "Version-1-5-97-0.bin"},
	    {"DATA//skse/PLUGINS/VERSION-1-5-97-0.BIN", true, "Version-1-5-97-0.bin"},
	    {"Data/SKSE/Plugins/", true, "plugins"},
	    {"data2/FILE", true, "file"},
	    {"Data/SKSE/Plugins/versionlib-1-6-1170-0.bin", false, {}},
	    {"Data/Textures/x.dds", false, {}},
	    {"", false, {}},
	};
	for (const auto& c : cases) {
		const auto entry = listings.find(c.asked);
		ASSERT_EQ(entry.has_value(), c.found) << c.asked;
		if (entry) {
			EXPECT_EQ(entry->name, c.name) << c.asked;
		}
	}
	EXPECT_EQ(listings.folder("Data/SKSE/Plugins").entries().size(), 1u);
	EXPECT_EQ(listings.folder("Data/Textures").state(), FolderState::absent);
	// The addresses are compared: one folder has one view however it is spelled, so it is not read
	// again for each spelling.
	EXPECT_EQ(&listings.folder("data/skse/plugins"), &listings.folder("DATA/SKSE/PLUGINS"));
}

TEST(Listings, TheCheckGoesByTheViewsItIsGiven)
{
	GameFolder game;
	game.install_game(REL::Runtime::SE, se_version);
	game.write_plugin_library(REL::Runtime::SE, se_version);
	GameFolder mod;
	// The game's own Data/SKSE/Plugins is left empty; the mod holds what belongs there.
	for (const auto& name : {std::string{TCMWD_PLUGIN_NAME} + ".dll", std::string{"version-1-5-97-0.bin"}}) {
		std::filesystem::rename(game.path() / "Data/SKSE/Plugins" / name, mod.path() / name);
	}
	ASSERT_TRUE(std::filesystem::is_empty(game.path() / "Data/SKSE/Plugins"));

	// The same check without the layered views has to miss the plugin. This shows that the success
	// below comes from the views and not from files still in the game's folder.
	const auto onDisk = run_check({game.path(), std::nullopt, {}});
	EXPECT_FALSE(onDisk.installed);

	ModOverPlugins listings{game.path(), mod.path()};
	const auto report = run_check({game.path(), std::nullopt, {}}, listings);
	EXPECT_TRUE(report.installed);
	ASSERT_TRUE(report.library);
	EXPECT_EQ(report.library->status(), LibraryStatus::ok);
	EXPECT_TRUE(report.all_clear());
	// Each folder the check looked into was listed once.
	auto made = listings.made;
	// Sorting puts equal names side by side, which is what adjacent_find needs to notice a folder
	// that was made twice.
	std::sort(made.begin(), made.end());
	EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());
	EXPECT_NE(std::find(made.begin(), made.end(), "Data/SKSE/Plugins"), made.end());
}

// Folders laid over one another as a mod manager shows them: a higher layer's entry hides the lower
// ones of the same name in any letter case and names its layer; an absent layer adds nothing.
TEST(LayeredView, AHigherLayerHidesTheSameNameBelow)
{
	GameFolder root;
	root.write("high/Shared.bin", std::string_view{"h"});
	root.write("high/only-high.bin", std::string_view{"h"});
	root.write("low/shared.BIN", std::string_view{"l"});
	root.write("low/only-low.bin", std::string_view{"l"});
	// The view is given pointers to these listings, so they are declared before it and must
	// outlive it.
	const FolderListing high{root.path() / "high"};
	const FolderListing missing{root.path() / "missing"};
	const FolderListing low{root.path() / "low"};
	// The layers go from highest to lowest. The last has an empty label, and its entries show an
	// empty source, as those of a plain listing do.
	const LayeredView view{{{&high, "High"}, {&missing, "Missing"}, {&low, ""}}};
	std::vector<std::pair<std::string, std::string>> seen;
	for (const auto& entry : view.entries()) {
		seen.emplace_back(entry.name, entry.source);
	}
	EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
	                    {"Shared.bin", "High"}, {"only-high.bin", "High"}, {"only-low.bin", ""}}));
	// One layer that is there is enough for the view to count as listed. It is absent only when no
	// layer exists, as in the view below.
	EXPECT_EQ(view.state(), FolderState::listed);
	ASSERT_TRUE(view.find("SHARED.bin"));
	EXPECT_EQ(view.find("SHARED.bin")->source, "High");

	const LayeredView none{{{&missing, "Missing"}}};
	EXPECT_EQ(none.state(), FolderState::absent);
	EXPECT_TRUE(none.entries().empty());
}
