#pragma once

// A game folder for one test, in the system's temporary folder, removed afterwards (kept when
// TCMWD_KEEP_TEST_FOLDERS is set, for scripts/compare-checkers.sh).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PeWriter.h"
#include "REL/AddressLibrary.h"
#include "REL/Version.h"

namespace tcmwd::check::test
{
	// A path's UTF-8 text, as Steam's files hold it.
	[[nodiscard]] std::string utf8(const std::filesystem::path& a_path);
	// A path as a .vdf file writes it: backslashes doubled.
	[[nodiscard]] std::string vdf_path(const std::filesystem::path& a_path);

	class GameFolder
	{
	public:
		GameFolder();
		~GameFolder();
		GameFolder(const GameFolder&) = delete;
		GameFolder& operator=(const GameFolder&) = delete;

		[[nodiscard]] const std::filesystem::path& path() const noexcept { return _path; }

		void write(const std::string& a_relative, std::span<const std::byte> a_bytes) const;
		void write(const std::string& a_relative, std::string_view a_text) const;
		void write_exe(const std::string& a_name, const PeOptions& a_options = {}) const;
		// The plugin's DLL; a_in names a game folder inside this one (a library's common folder).
		void install_plugin(const std::string& a_in = {}) const;
		// The script extender's loader and its runtime library for the game version.
		void install_script_extender(REL::Runtime a_runtime, const REL::Version& a_version,
		                             const std::string& a_in = {}) const;
		// An executable of the version, the script extender and the plugin: all but the address library.
		void install_game(REL::Runtime a_runtime, const REL::Version& a_version) const;

		// Copies a real address library file under the name the plugin opens for the version.
		void copy_library(const std::filesystem::path& a_from, REL::Runtime a_runtime, const REL::Version& a_version,
		                  std::optional<std::string> a_as = std::nullopt) const;

		// A library holding every id the plugin resolves under the runtime but those omitted.
		void write_plugin_library(REL::Runtime a_runtime, const REL::Version& a_version,
		                          const std::vector<std::uint64_t>& a_omit = {}) const;

	private:
		// The prefix of a name relative to a game folder inside this one, or none.
		[[nodiscard]] static std::string in_folder(const std::string& a_in);

		std::filesystem::path _path;
	};

	// Every id the plugin resolves under the runtime, with made-up offsets, sorted.
	[[nodiscard]] std::vector<REL::AddressEntry> plugin_entries(REL::Runtime a_runtime,
	                                                            const std::vector<std::uint64_t>& a_omit = {});
} // namespace tcmwd::check::test
