// The log's place in a game whose user has no Documents folder: the plugin cannot have a log, and
// loading it ends the game through the fatal report instead of writing somewhere unexpected.
//
// The wine prefix's Documents folder is shared by every scene that runs at the same time, so it is
// not removed: the scene gives the plugin's own import of the known-folder lookup the answer the
// system gives when the folder is missing.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <shlobj.h>

#include "GameFolder.h"
#include "Host.h"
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

	// Points the module's import of a_dll!a_function at a_replacement; false when it has none.
	bool replace_import(HMODULE a_module, const char* a_dll, const char* a_function, void* a_replacement)
	{
		auto* const base = reinterpret_cast<std::byte*>(a_module);
		const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
		const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
		const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
		if (directory.VirtualAddress == 0) {
			return false;
		}
		for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
		     import->Name != 0; ++import) {
			if (_stricmp(reinterpret_cast<const char*>(base + import->Name), a_dll) != 0) {
				continue;
			}
			const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + import->OriginalFirstThunk);
			auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + import->FirstThunk);
			for (; names->u1.AddressOfData != 0; ++names, ++slots) {
				if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) {
					continue;
				}
				const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
				if (std::strcmp(reinterpret_cast<const char*>(name->Name), a_function) != 0) {
					continue;
				}
				DWORD old = 0;
				if (!::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old)) {
					return false;
				}
				slots->u1.Function = reinterpret_cast<ULONGLONG>(a_replacement);
				::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
				return true;
			}
		}
		return false;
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
	const bool replaced = replace_import(plugin.module(), "shell32.dll", "SHGetKnownFolderPath",
	                                     reinterpret_cast<void*>(&documents_missing));
	say("replaced", replaced ? "yes" : "no");
	if (!replaced) {
		return 3;
	}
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
