#pragma once

// The plugin's own file as the script extender's host meets it: a 64-bit Windows library that
// exports the three names the host looks for, whose exported version data names this plugin. A
// file of the plugin's name that is anything else is not the plugin, and the game runs without it.
// The file is read as the executable is, in the parts looked at.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "REL/Version.h"
#include "base/RegularFile.h"
#include "install/ImageBytes.h"

namespace tcmwd::check
{
	enum class PluginFileStatus : std::uint8_t
	{
		ok,
		missing,       // no file of its name
		empty,         // 0 bytes
		cut_short,     // a Windows library broken off: its headers or sections reach past the file's end
		not_pe,        // not a Windows executable: a web page, a text, an archive under its name
		not_x64,       // a Windows library for another machine than 64-bit x86
		not_dll,       // a program, not a library
		other_dll,     // a library, but not this plugin
		folder,        // a folder of its name
		unreadable,    // the system refuses to read it; or no file at all (a FIFO, a device, a socket)
		dangling_link, // a link whose target is not there
	};

	// The names the host looks for, in the order it calls them.
	inline constexpr std::string_view version_export = "SKSEPlugin_Version";
	inline constexpr std::string_view query_export = "SKSEPlugin_Query";
	inline constexpr std::string_view load_export = "SKSEPlugin_Load";

	struct PluginFile
	{
		PluginFileStatus status{PluginFileStatus::missing};
		FileState state{FileState::missing}; // what the name is, as opened
		std::error_code error;               // why it cannot be read, for unreadable
		std::uint64_t size{0};               // its bytes
		std::optional<std::uint64_t> needed; // of a library cut short: the bytes its sections need, when known
		// Of a library: the host's names it does not export, and the name its version data gives.
		std::vector<std::string_view> missing_exports;
		std::optional<std::string> named; // as the file holds it, raw
		// Of the plugin: the version its version data declares, and its resource's ProductVersion.
		std::optional<REL::Version> version;
		std::optional<std::string> product_version; // printable ASCII, anything else as '?'
	};

	// The file at a_path, judged as the host would see it; a_pluginName is the name its version data
	// must give.
	[[nodiscard]] PluginFile read_plugin_file(const std::filesystem::path& a_path, std::string_view a_pluginName);

	// The same of bytes already opened (a_bytes' size is the file's), for a_file's status and state
	// to be set from.
	void read_plugin_image(std::shared_ptr<ImageBytes> a_bytes, std::string_view a_pluginName, PluginFile& a_file);

	// The status as the JSON names it: "ok", "not_x64", ...
	[[nodiscard]] std::string_view plugin_file_status_name(PluginFileStatus a_status) noexcept;
} // namespace tcmwd::check
