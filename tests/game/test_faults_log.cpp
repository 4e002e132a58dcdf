// The log's place in a game whose user has no Documents folder: the plugin cannot have a log, and
// loading it ends the game through the fatal report instead of writing somewhere unexpected.
//
// The wine prefix's Documents folder is shared by every scene that runs at the same time, so it is
// not removed: the scene gives the plugin's own import of the known-folder lookup the answer the
// system gives when the folder is missing.

#include <gtest/gtest.h>

#include <windows.h>

#include <exception>
#include <shlobj.h>

#include "GameFolder.h"
#include "Host.h"
#include "ImportSlot.h"
#include "Scene.h"

using tcmwd::game::run;
using tcmwd::game::say;

namespace
{
	// What the system answers for a known folder that does not exist and is not to be created.
	HRESULT WINAPI documents_missing(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR* a_path)
	{
		*a_path = nullptr;
		return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
	}
} // namespace

// The host loads the plugin in a game whose user has no Documents folder.
TCMWD_SCENE(faults_no_documents)
{
	const tcmwd::game::PluginLibrary plugin;
	if (!plugin.module()) {
		say("error", "the plugin did not load");
		return 3;
	}
	try {
		tcmwd::game::replace_import(plugin.module(), "shell32.dll", "SHGetKnownFolderPath",
		                            reinterpret_cast<void*>(&documents_missing));
	} catch (const std::exception& e) {
		say("replaced", "no");
		say("error", e.what());
		return 3;
	}
	say("replaced", "yes");
	const tcmwd::game::Host host{tcmwd::game::named_offer(L"all")};
	say("loaded", plugin.load(host.load_record()) ? "true" : "false");
	return 0;
}

TEST(LogFaults, MissingDocumentsFolderEndsTheGameBeforeAnyHook)
{
	const auto dir = tcmwd::game::scratch_dir("faults-no-documents");
	tcmwd::game::write_game_library(dir, "se-1.5.97.0");
	const auto result = run({.scene = "faults_no_documents",
	                         .variant = "se-1.5.97.0",
	                         .workdir = dir,
	                         .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	EXPECT_EQ(result.exit_code, 1u) << result.output;
	EXPECT_EQ(result.said_once("replaced"), "yes");
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"Failed to find standard logging directory"})
	    << result.output;
	EXPECT_EQ(result.logged("info"), std::vector<std::string>{}) << "not even the version line";
	EXPECT_EQ(result.said("loaded"), std::vector<std::string>{}) << "the load never returns";
}
