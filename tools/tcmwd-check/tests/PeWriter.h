#pragma once

// Small Windows executables for the checker's tests: headers, a resource section with a version
// resource built block by block, and optionally a data section that holds a text pointer at a
// chosen address. Options break each part the way damaged or foreign files do.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Hooks/Patches.h"

namespace tcmwd::check::test
{
	struct PeOptions
	{
		bool pe32_plus{true};
		bool resource_directory{true};   // the header points at the resource section
		std::uint32_t resource_type{16}; // the version resource's type
		std::uint32_t resource_name{1};  // and name
		std::uint32_t language{0x409};
		std::string string_table{"040904b0"}; // the key of the one string table
		std::optional<std::string> product_version{"1.5.97.0"};
		std::string file_version{"9.9.9.9"};    // the other strings and the numeric block disagree
		std::optional<std::uint32_t> data_size; // written in place of the resource's real size
		std::optional<std::string> internal_name;
		bool dll{false}; // the file header's library flag

		// A pointer at the first address to a NUL-terminated text, as the game keeps its folder name.
		std::optional<std::pair<std::uint32_t, std::string>> text_pointer;

		// More sections, after the resource section (and the text pointer's data section).
		struct Section
		{
			std::string name;
			std::uint32_t rva{0};
			std::vector<std::byte> bytes;  // its file data
			std::uint32_t virtual_size{0}; // 0: the size of its file data
			std::uint32_t characteristics{code_section};
			bool file_data{true}; // false: the header gives no data in the file at all
			// With file_data false: the header still gives the data's size, its raw-data pointer 0 (as
			// GNU ld writes an uninitialised code section).
			bool raw_size_without_data{false};
		};
		std::vector<Section> sections;
		std::optional<std::uint32_t> entry_point; // where the program starts, relative to the base
		// The export directory's place and size, when one of the sections holds it.
		std::optional<std::pair<std::uint32_t, std::uint32_t>> export_directory;
		std::optional<std::uint16_t> machine; // the file header's; by default x64 for PE32+, x86 else

		static constexpr std::uint32_t code_section = 0x60000020;   // code, execute, read
		static constexpr std::uint32_t read_only_data = 0x40000040; // initialised data, read
		static constexpr std::uint32_t writable_data = 0xC0000040;  // initialised data, read, write
	};

	inline constexpr std::uint64_t image_base = 0x140000000;

	[[nodiscard]] std::vector<std::byte> write_pe(const PeOptions& a_options = {});

	// Where the address library puts the engine locations the plugin patches: offsets from the
	// base, filled by Hooks::PlacesOf.
	using GamePlaces = Hooks::EnginePlaces;

	// The game's code at those places, as the plugin expects it: a code section over the patched
	// functions with an E8 to the next instruction at each call site (the program starts at its
	// first byte), and a data section over the class table whose Activate entry leads into that code.
	void add_game_code(PeOptions& a_options, const GamePlaces& a_places);

	// The plugin's DLL as the build makes it, or broken the way a foreign or damaged one is.
	struct PluginDll
	{
		std::string name{TCMWD_PLUGIN_NAME}; // in the version data
		std::string version{
		    TCMWD_PLUGIN_VERSION}; // the version data's and, unless product_version says, the resource's
		std::optional<std::string> product_version;
		std::vector<std::string> exports{"SKSEPlugin_Version", "SKSEPlugin_Query", "SKSEPlugin_Load"};
		bool pe32_plus{true};
		bool dll{true};
		std::optional<std::uint16_t> machine;
		bool version_data_cut{false}; // the file ends inside the version data
	};
	[[nodiscard]] std::vector<std::byte> write_plugin_dll(const PluginDll& a_dll = {});

	// Overwrites the bytes at an offset from the base inside one of a_options' extra sections.
	void put_bytes(PeOptions& a_options, std::uint32_t a_rva, const std::vector<std::uint8_t>& a_bytes);
} // namespace tcmwd::check::test
