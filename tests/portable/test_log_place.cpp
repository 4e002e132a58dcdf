// The log's place, as the plugin opens it and the checker names it: the game's folder per
// runtime under My Games, the fallback folder, and the file's name.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "SKSE/LogPlace.h"

namespace
{
	using std::filesystem::path;
} // namespace

// A name handed in counts only for SE and AE. VR gets "Skyrim VR" even when called with "Other",
// and SE and AE without a name both get the fallback folder.
TEST(LogPlace, TheGameFolderIsVRsOwnTheGamesNameOrTheFallback)
{
	struct Case
	{
		const char* what;
		REL::Runtime runtime;
		// std::nullopt stands for a name that could not be had, which differs from a name that is
		// present but ignored.
		std::optional<path> named;
		path expected;
	};
	const path documents{"Documents"};
	const Case cases[] = {
	    {"Skyrim VR names no folder", REL::Runtime::VR, std::nullopt, documents / "My Games" / "Skyrim VR" / "SKSE"},
	    {"nor does a name read under VR count", REL::Runtime::VR, path{"Other"},
	     documents / "My Games" / "Skyrim VR" / "SKSE"},
	    {"the Special Edition's own name", REL::Runtime::SE, path{"Skyrim Special Edition GOG"},
	     documents / "My Games" / "Skyrim Special Edition GOG" / "SKSE"},
	    {"the Anniversary Edition's own name, whatever it holds", REL::Runtime::AE, path{"Skyrim \xC3\xA9 [1]"},
	     documents / "My Games" / "Skyrim \xC3\xA9 [1]" / "SKSE"},
	    {"no name: the fallback folder", REL::Runtime::SE, std::nullopt,
	     documents / "My Games" / "Skyrim Special Edition" / "SKSE"},
	    {"no name under AE either", REL::Runtime::AE, std::nullopt,
	     documents / "My Games" / "Skyrim Special Edition" / "SKSE"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The name must come through as one unchanged path component: the non-ASCII bytes, blanks
		// and brackets of the AE case are neither escaped nor re-encoded.
		EXPECT_EQ(SKSE::log::log_folder_in(documents, c.runtime, c.named), c.expected);
	}
	EXPECT_EQ(SKSE::log::fallback_game_folder, "Skyrim Special Edition");
}

TEST(LogPlace, WithoutDocumentsThePlaceIsRelativeToThem)
{
	// Appending to an empty path adds no leading separator, so the result begins with "My Games"
	// and has no root.
	const auto folder = SKSE::log::log_folder_in({}, REL::Runtime::VR, std::nullopt);
	EXPECT_TRUE(folder.is_relative());
	EXPECT_EQ(folder, path{"My Games"} / "Skyrim VR" / "SKSE");
}

TEST(LogPlace, TheFileIsNamedAfterThePlugin)
{
	const auto folder = path{"Documents"} / "My Games" / "Skyrim VR" / "SKSE";
	// The extension is added to the plugin's name as it stands, directly inside the folder that
	// was passed in.
	EXPECT_EQ(SKSE::log::log_file_in(folder, "TandemCueMenderWrightlyDoven"),
	          folder / "TandemCueMenderWrightlyDoven.log");
}
