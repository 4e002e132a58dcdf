/*
 * Pins the texts of the address library messages word for word, so that a change in wording, in a
 * line break or in the place of an inserted value fails here. The texts are constants or functions
 * that take the path, number or label to insert, and no file is opened.
 */
#include <gtest/gtest.h>

#include "REL/IDDatabaseMessages.h"

namespace messages = REL::messages;

TEST(AddressLibraryMessages, TextsOfTheBinaryLoader)
{
	EXPECT_EQ(messages::failed_to_open, "failed to open address library file");
	EXPECT_EQ(messages::version_mismatch, "version mismatch");
	EXPECT_EQ(messages::failed_to_create_mapping, "failed to create shared mapping");
	EXPECT_EQ(messages::unhandled_type, "unhandled type");
	EXPECT_EQ(messages::failed_to_load("bad allocation"), "Failed to load the address library: bad allocation");
	// Without a detail the colon goes too, so the line does not end in the middle of a sentence.
	EXPECT_EQ(messages::failed_to_load({}), "Failed to load the address library");
	EXPECT_EQ(messages::unsupported_format(-3),
	          "Unsupported address library format: -3\nThis means this script extender plugin is incompatible with the "
	          "address library available for this version of the game, and thus does not support it.");
	EXPECT_EQ(
	    messages::failed_to_locate("Data/SKSE/Plugins/versionlib-1-6-640-0.bin"),
	    "Failed to locate an appropriate address library with the path: Data/SKSE/Plugins/versionlib-1-6-640-0.bin\n"
	    "This means you are missing the address library for this specific version of the game. Please continue to the "
	    "mod page for address library to download an appropriate version. If one is not available, then it is likely "
	    "that address library has not yet added support for this version of the game.");
	// The largest u64 value, 2^64 - 1. An id formatted as a signed number would appear as -1 here.
	EXPECT_EQ(
	    messages::missing_id(18446744073709551615ull),
	    "Failed to find the id within the address library: 18446744073709551615\nThis means this script extender "
	    "plugin is incompatible with the address library for this version of the game, and thus does not support it.");
}

TEST(AddressLibraryMessages, DamagedBinaryFilesNameTheFile)
{
	constexpr std::string_view file = "Data/SKSE/Plugins/version-1-5-97-0.bin";
	// The advice common to the three messages for damaged files begins with its own line break, so
	// it follows the full stop without a space.
	const std::string again = "\nPlease download the address library for this version of the game again.";
	EXPECT_EQ(
	    messages::negative_name_length(file, -12),
	    "Address library Data/SKSE/Plugins/version-1-5-97-0.bin is damaged: its header gives a negative name length "
	    "(-12)." +
	        again);
	EXPECT_EQ(
	    messages::negative_address_count(file, -1),
	    "Address library Data/SKSE/Plugins/version-1-5-97-0.bin is damaged: its header gives a negative entry count "
	    "(-1)." +
	        again);
	// The entry number comes before the pointer size. Swapped arguments would read as entry 0
	// scaled by a size of 3, which is why the two values differ.
	EXPECT_EQ(
	    messages::bad_pointer_size(file, 3, 0),
	    "Address library Data/SKSE/Plugins/version-1-5-97-0.bin is damaged: entry 3 is scaled by the pointer size, "
	    "which is 0." +
	        again);
}

TEST(AddressLibraryMessages, TextsOfTheVRLoader)
{
	constexpr std::string_view file = "Data/SKSE/Plugins/version-1-4-15-0.csv";
	EXPECT_EQ(messages::vr_missing_file(file),
	          "Required VR Address Library file Data/SKSE/Plugins/version-1-4-15-0.csv does not exist");
	EXPECT_EQ(messages::vr_unreadable_file(file), "VR Address Library file Data/SKSE/Plugins/version-1-4-15-0.csv "
	                                              "exists but cannot be opened. Please redownload.");
	EXPECT_EQ(messages::vr_too_many_rows("1.1.5", 12359),
	          "VR Address Library 1.1.5 tried to exceed 12359 allocated entries.");
	// The number loaded comes first and the number expected second; they differ by one so that an
	// exchange would show.
	EXPECT_EQ(messages::vr_too_few_rows("1.1.5", 12358, 12359),
	          "VR Address Library 1.1.5 loaded only 12358 entries but expected 12359. Please redownload.");
}
