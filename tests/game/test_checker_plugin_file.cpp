// The checker's judgement of the plugin's file, on the libraries the build makes: the plugin itself
// is the plugin, of the project's version; the test bed's other plugin and its probe library are
// other libraries.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Scene.h"
#include "install/PluginFile.h"

namespace
{
	constexpr std::string_view plugin_name = "TandemCueMenderWrightlyDoven";

	[[nodiscard]] std::filesystem::path built(const char* a_name)
	{
		return tcmwd::game::variant_exe("se-1.5.97.0").parent_path().parent_path() / a_name;
	}
} // namespace

TEST(CheckerPluginFile, TheBuiltPluginIsThePluginOfItsVersion)
{
	const auto file = tcmwd::check::read_plugin_file(TCMWD_PLUGIN_DLL, plugin_name);
	ASSERT_EQ(file.status, tcmwd::check::PluginFileStatus::ok) << tcmwd::check::plugin_file_status_name(file.status);
	ASSERT_TRUE(file.version);
	EXPECT_EQ(file.version->to_string("."), TCMWD_PLUGIN_VERSION);
	EXPECT_EQ(file.product_version, TCMWD_PLUGIN_VERSION);
	EXPECT_TRUE(file.missing_exports.empty());
}

TEST(CheckerPluginFile, TheTestBedsOtherLibrariesAreNotThePlugin)
{
	const std::vector<std::string_view> hosts{tcmwd::check::version_export, tcmwd::check::query_export,
	                                          tcmwd::check::load_export};
	for (const auto& library : {built(TCMWD_PROBE_DLL), built(TCMWD_OTHER_PLUGIN_DLL)}) {
		const auto file = tcmwd::check::read_plugin_file(library, plugin_name);
		EXPECT_EQ(file.status, tcmwd::check::PluginFileStatus::other_dll) << library;
		EXPECT_EQ(file.missing_exports, hosts) << library;
		EXPECT_FALSE(file.version) << library;
	}
}
