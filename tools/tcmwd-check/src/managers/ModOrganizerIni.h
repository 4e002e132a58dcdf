#pragma once

// The settings of a Mod Organizer instance, ModOrganizer.ini, as its settings library writes them:
// [sections] of key=value lines, values with backslash escapes (a Windows path's "\\"), quoted
// where they hold separators, binary ones as @ByteArray(...). Installers also write plain values
// with forward slashes.

#include <optional>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	struct ModOrganizerSettings
	{
		std::optional<std::string> game_path;        // [General] gamePath
		std::optional<std::string> selected_profile; // [General] selected_profile
		// [Settings]: each may begin with %BASE_DIR%, the base folder.
		std::optional<std::string> base_directory;
		std::optional<std::string> mod_directory;
		std::optional<std::string> profiles_directory;
		std::optional<std::string> overwrite_directory;
	};

	// The settings the text holds (UTF-8, with or without a byte order mark, LF or CRLF).
	[[nodiscard]] ModOrganizerSettings mod_organizer_settings_in(std::string_view a_ini);

	// One value as the settings library wrote it, decoded: quotes and escapes undone, @ByteArray()
	// taken off, spaces around it dropped.
	[[nodiscard]] std::string ini_value(std::string_view a_written);

	// a_setting with a leading %BASE_DIR% (any letter case) replaced by a_base and a trailing
	// separator dropped; absent when a_setting is empty.
	[[nodiscard]] std::optional<std::string> with_base_dir(const std::optional<std::string>& a_setting,
	                                                       std::string_view a_base);
} // namespace tcmwd::check
