#pragma once

// The whole compatibility check of one game folder: what the plugin would find there at start-up,
// step by step, and whether it would start.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Hooks/PluginIds.h"
#include "REL/Version.h"
#include "install/CodeCheck.h"
#include "install/DataView.h"
#include "install/LibraryCheck.h"
#include "install/Misplaced.h"
#include "install/PluginFile.h"
#include "install/ReportLine.h"

namespace tcmwd::check
{
	struct CheckOptions
	{
		std::filesystem::path folder;
		std::optional<std::string> executable; // as SKSE_RUNTIME would name it; a renamed one included
		std::string chosen_by;                 // how the folder was chosen, for the report's first line
		// The wine prefix the game runs in when a launcher names it (Heroic, Lutris); otherwise it
		// is judged from the folder's place (a Steam library's Proton prefix, a prefix around it).
		std::optional<std::filesystem::path> prefix;
		// A mod manager's view of Data (its enabled mods laid over it), when an instance manages the game.
		std::optional<ManagedData> managed;
	};

	struct MissingId
	{
		std::uint64_t id{0};
		Hooks::PluginId entry;
	};

	// The script extender's files beside the executable.
	struct ScriptExtender
	{
		std::optional<std::string> loader; // its file name, when present
		std::string runtime_library;       // the name the game's version asks for
		bool runtime_library_present{false};
		std::vector<std::string> other_libraries; // runtime libraries for other game versions
	};

	// A file the game would not find, found where players put it by mistake.
	struct Misplacement
	{
		std::string what; // the report's subject: "plugin file", "address library", "script extender"
		MisplacedFile file;
	};

	struct CheckReport
	{
		std::filesystem::path folder;
		std::string chosen_by;
		std::optional<std::string> executable; // the file name found
		std::optional<std::string> product_version_text;
		std::optional<REL::Version> version;
		std::optional<REL::Runtime> runtime;
		std::optional<ScriptExtender> script_extender;
		std::optional<LibraryResult> library;
		LibraryFiles library_files; // the other address library files, when the plugin's is missing
		std::size_t ids_checked{0};
		std::vector<MissingId> missing_ids;
		bool installed{false}; // the plugin's DLL is in the game folder, and is the plugin
		PluginFile plugin;     // what the file of the plugin's name is
		// The manager whose view of Data was checked: its name, instance and profile.
		std::optional<ManagedData> managed;
		// Where the plugin's DLL and the address library file came from, when found.
		std::optional<DataFile> plugin_file;
		std::optional<DataFile> library_file;
		std::vector<Misplacement> misplaced;
		// The archives beside a file that is missing and was found nowhere else: one may hold it.
		std::vector<std::string> archives;
		std::string log_file;
		std::optional<std::filesystem::path> proton_log_file;
		std::vector<ReportLine> findings;
		std::optional<CodeCheck> code; // absent when the executable's version could not be read

		// The verdict: no problem line. A plugin that is not installed is one.
		[[nodiscard]] bool would_start() const noexcept;
		// It would start and nothing else stands in the way: no problem at all.
		[[nodiscard]] bool all_clear() const noexcept;
	};

	// The script extender's runtime library for a game version: skse64_1_6_1170.dll.
	[[nodiscard]] std::string extender_library(REL::Runtime a_runtime, const REL::Version& a_version);

	// "Special Edition" and so on.
	[[nodiscard]] std::string_view runtime_name(REL::Runtime a_runtime) noexcept;
	[[nodiscard]] std::string_view runtime_code(REL::Runtime a_runtime) noexcept;
	[[nodiscard]] std::string_view library_status_name(LibraryStatus a_status) noexcept;
	[[nodiscard]] std::string_view id_use_name(Hooks::IdUse a_use) noexcept;
} // namespace tcmwd::check
