#pragma once

// The check of one game folder as the steps run it, in the order the plugin meets their subjects
// at start-up: the executable and its version (ExecutableStep), the runtime and the script
// extender (ExtenderStep), the address library and its ids (LibraryStep), the game's code, the
// plugin's own file and the archives (PluginStep), the verdict, and where the log will be
// (LogPlaceStep). Each step adds its lines to the report.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RegularFile.h"
#include "install/Check.h"
#include "install/Misplaced.h"
#include "install/PeImage.h"

namespace tcmwd::check
{
	inline constexpr std::string_view plugin_name = TCMWD_PLUGIN_NAME;

	// The largest executable read: the game's are a few dozen MiB; a file far larger is not the
	// game's (a broken download, a disk image under its name) and is not read at all.
	inline constexpr std::uint64_t largest_executable = std::uint64_t{512} << 20;

	// What keeps a file from being read, as the words after its name ("is a folder, not a file");
	// empty for a regular file.
	[[nodiscard]] std::string file_fault(FileState a_state, const std::error_code& a_error);

	class Checker
	{
	public:
		explicit Checker(const CheckOptions& a_options);

		CheckReport run();

	private:
		struct LibraryFilesWords
		{
			std::string text;
			std::optional<std::string> remedy; // when the files there say a better one than installing
		};

		// The first line of a message the plugin shows: the report quotes only that.
		[[nodiscard]] static std::string first_line(std::string_view a_message);

		void add(std::string a_subject, Severity a_severity, std::string a_text, std::string a_remedy = {});
		[[nodiscard]] std::string executable_names() const;
		[[nodiscard]] std::string executable_shown() const;
		bool say_missing_from_mods(std::string_view a_subject, std::string_view a_relative, std::string_view a_text);
		bool say_misplaced(std::string_view a_what, const std::vector<std::string_view>& a_names,
		                   bool a_besideExecutable);

		bool find_executable();
		void describe_executable_choice();
		[[nodiscard]] std::optional<std::string> not_the_game(std::string_view a_name) const;
		bool load_executable(std::string_view a_fatal);
		void say_cut_short();
		bool read_version();
		void describe_version(const std::u16string& a_text);

		void check_runtime();
		[[nodiscard]] ScriptExtender find_script_extender() const;
		void check_script_extender();

		[[nodiscard]] LibraryFilesWords describe_library_files() const;
		void check_library();
		void say_library_missing(std::string_view a_fatal, std::string_view a_package);
		void check_ids();
		void say_missing_id(const MissingId& a_missing);

		void check_game_code();
		void check_plugin_file();
		void check_archives();
		void conclude();

		[[nodiscard]] std::optional<std::string> stored_folder_name(std::uint64_t a_offset) const;
		[[nodiscard]] std::optional<std::string> gog_file() const;
		[[nodiscard]] std::pair<std::optional<std::string>, std::string> game_folder_name() const;
		void describe_log_file(bool a_say);
		[[nodiscard]] std::optional<std::pair<std::filesystem::path, std::string>> game_prefix() const;
		void describe_proton_log_file(const std::filesystem::path& a_relative, bool a_say);

		const CheckOptions& _options;
		CheckReport _report;
		MisplacedSearch _search{_options.folder};
		DataView _data{_options.folder, _options.managed};
		std::vector<std::string> _foundNowhere; // the files missing that no misplaced copy stands in for
		std::optional<std::filesystem::path> _exePath;
		std::optional<PeImage> _image;
	};
} // namespace tcmwd::check
