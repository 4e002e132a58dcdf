#pragma once

// What a scene's game folder needs before the plugin is loaded (its address library, the game's
// own folder name in the engine space, code at the places the plugin patches) and where the
// plugin's log file lands.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Hooks/Patches.h"
#include "Hooks/PluginIds.h"
#include "REL/Version.h"

namespace tcmwd::game
{
	// Where a scene's address library puts the game's folder name: a pointer at one offset of the
	// engine space, its text at the other.
	inline constexpr std::uint64_t folder_pointer_offset = 0x2000000;
	inline constexpr std::uint64_t folder_text_offset = 0x2000100;

	// The offset a scene's address library gives any other id the plugin resolves: one slot each,
	// in the engine space.
	inline constexpr std::uint64_t first_engine_slot = 0x1000000;
	inline constexpr std::uint64_t engine_slot_size = 0x100;
	[[nodiscard]] constexpr std::uint64_t engine_offset(std::uint64_t a_id)
	{
		for (std::size_t i = 0; i < Hooks::plugin_ids.size(); ++i) {
			const auto& id = Hooks::plugin_ids[i];
			if (a_id == id.se || a_id == id.ae || a_id == id.vr) {
				return first_engine_slot + i * engine_slot_size;
			}
		}
		throw std::invalid_argument("an id that is not one the plugin resolves");
	}

	// The version and runtime of a game variant ("se-1.5.97.0" -> 1.5.97.0, SE).
	[[nodiscard]] REL::Version variant_version(std::string_view a_variant);

	// Writes the variant's address library into the game folder's Data/SKSE/Plugins: every id the
	// plugin resolves under that runtime, less a_omit. Under VR, the text table of its looked-up ids.
	void write_game_library(const std::filesystem::path& a_gameDir, std::string_view a_variant,
	                        const std::vector<std::uint64_t>& a_omit = {});

	// Copies a real address library file into the game folder's Data/SKSE/Plugins.
	void install_library_file(const std::filesystem::path& a_gameDir, const std::filesystem::path& a_file);

	// In the running scene: the game's folder name where the library says the game keeps it; an
	// absent text leaves a null pointer there.
	void place_game_folder(const std::optional<std::string>& a_text);

	// The places the plugin patches that hold the game's own code, as the library of
	// write_game_library gives them (and VR's fixed offsets): the call sites and the Activate entry.
	// The no-operations go over code of the function of a call.
	[[nodiscard]] constexpr bool holds_game_code(const Hooks::Patch& a_patch)
	{
		return a_patch.kind != Hooks::PatchKind::nops;
	}
	[[nodiscard]] consteval auto planted_patches()
	{
		constexpr auto count =
		    static_cast<std::size_t>(std::count_if(Hooks::kPatches.begin(), Hooks::kPatches.end(), holds_game_code));
		std::array<Hooks::Patch, count> planted{};
		std::copy_if(Hooks::kPatches.begin(), Hooks::kPatches.end(), planted.begin(), holds_game_code);
		return planted;
	}
	inline constexpr auto patch_sites = planted_patches();

	// What the executables with an engine space hold at those places in their files, as the game
	// has it, code the installation's checks accept without an engine behind it: each call site an
	// E8 to the next instruction, the Activate entry the address of code in the image at the
	// preferred base (the executables are linked to load there). The build writes each record into
	// the file (plant_code.py finds the table there by its mark); a session's engine places its own
	// code over them.
	struct PlantedBytes
	{
		std::uint64_t rva;
		std::uint64_t value; // the bytes, little-endian; when absolute, an offset from the image base
		std::uint32_t size;
		std::uint32_t absolute;
	};
	static_assert(sizeof(PlantedBytes) == 24);

	inline constexpr std::size_t planted_count = patch_sites.size() * 2; // at the library's offset and VR's

	struct PlantTable
	{
		std::array<char, 16> mark;
		std::uint32_t count;
		std::uint32_t reserved;
		std::array<PlantedBytes, planted_count> records;
	};
	static_assert(offsetof(PlantTable, count) == 16 && offsetof(PlantTable, records) == 24);

	inline constexpr std::uint64_t call_next_instruction = 0xE8; // E8 00 00 00 00

	[[nodiscard]] consteval PlantTable make_plant_table()
	{
		PlantTable table{{'t', 'c', 'm', 'w', 'd', '-', 'p', 'l', 'a', 'n', 't', '-', 'v', '1', '\0', '\0'},
		                 static_cast<std::uint32_t>(planted_count),
		                 0,
		                 {}};
		std::size_t i = 0;
		for (const auto& site : patch_sites) {
			for (const auto place : {engine_offset(site.location.se), site.location.vrOffset}) {
				if (site.kind == Hooks::PatchKind::entry) {
					table.records[i++] = {place + site.offset, engine_offset(patch_sites[0].location.se),
					                      Hooks::kTableEntrySize, 1};
				} else {
					table.records[i++] = {place + site.offset, call_next_instruction, 5, 0};
				}
			}
		}
		return table;
	}
	inline constexpr PlantTable planted_code = make_plant_table();

	// Documents\My Games\<folder>\SKSE\TandemCueMenderWrightlyDoven.log.
	[[nodiscard]] std::filesystem::path documents_dir();
	[[nodiscard]] std::filesystem::path log_file(std::string_view a_folder);

	// A folder name of the test's own, so that tests running side by side never share a log file;
	// the folder under My Games goes when the object does.
	class UniqueGameFolder
	{
	public:
		explicit UniqueGameFolder(std::string_view a_test);
		~UniqueGameFolder();
		UniqueGameFolder(const UniqueGameFolder&) = delete;
		UniqueGameFolder& operator=(const UniqueGameFolder&) = delete;

		[[nodiscard]] const std::string& name() const noexcept { return _name; }
		[[nodiscard]] std::filesystem::path log_file() const { return game::log_file(_name); }

	private:
		std::string _name;
	};

	// Held by a test from the scene that writes a log in a folder every run of its kind shares
	// ("Skyrim VR", "Skyrim Special Edition") until it has read that log: no other test's scene
	// empties the file in between.
	class LogFolderLock
	{
	public:
		explicit LogFolderLock(std::string_view a_folder);
		~LogFolderLock();
		LogFolderLock(const LogFolderLock&) = delete;
		LogFolderLock& operator=(const LogFolderLock&) = delete;

	private:
		HANDLE _mutex;
	};
} // namespace tcmwd::game
