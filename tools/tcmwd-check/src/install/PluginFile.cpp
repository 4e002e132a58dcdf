/*
 * Judges the plugin's file in steps, and the first test that fails decides the status.
 * read_plugin_file opens the path, records what the name is, and hands an open file on to
 * read_plugin_image. That one goes from the general to the particular: size, headers, section
 * data, machine, DLL mark, exports, and last the name in the version data. The results gather in
 * one PluginFile, whose fields hold only what was reached before the judgement ended.
 */
#include "install/PluginFile.h"

#include <array>
#include <cstddef>
#include <memory>
#include <new>

#include "SKSE/Interfaces.h"
#include "install/ImageBytes.h"
#include "install/PeImage.h"
#include "tcmwd/LittleEndian.h"

namespace tcmwd::check
{
	namespace
	{
		using VersionData = SKSE::PluginVersionData;
		constexpr std::array host_exports{version_export, query_export, load_export};
		// The plugin's file is a few MiB; its headers, export table, version data and version
		// resource are read, far less than this.
		constexpr std::size_t plugin_read_budget = std::size_t{16} << 20;

		[[nodiscard]] PluginFileStatus status_of(FileState a_state) noexcept
		{
			switch (a_state) {
			case FileState::regular:
				return PluginFileStatus::ok;
			case FileState::missing:
				return PluginFileStatus::missing;
			case FileState::dangling_link:
				return PluginFileStatus::dangling_link;
			case FileState::folder:
				return PluginFileStatus::folder;
			case FileState::not_a_file: // never read: the player's mend is the unreadable file's
			case FileState::unreadable:
				break;
			}
			return PluginFileStatus::unreadable;
		}

		// Works unit by unit, so the length stays the same and a character stored as a surrogate
		// pair gives two '?'.
		[[nodiscard]] std::string printable(std::u16string_view a_text)
		{
			std::string text;
			for (const auto c : a_text) {
				text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
			}
			return text;
		}

		// The version data at the export, when the file holds all of it; the name's text up to its
		// first NUL (all of its room when it has none).
		void read_version_data(const PeImage& a_image, std::uint32_t a_rva, PluginFile& a_file)
		{
			const auto bytes = a_image.at_rva(a_rva, sizeof(VersionData));
			// at_rva may give fewer bytes than asked, where the section's file data ends. Leaving
			// named unset then makes read_plugin_image answer other_dll.
			if (!bytes || bytes->size() < sizeof(VersionData)) {
				return;
			}
			const auto name = bytes->subspan(offsetof(VersionData, pluginName), VersionData::kNameLength);
			std::string text;
			for (const auto b : name) {
				if (b == std::byte{0}) {
					break;
				}
				text.push_back(static_cast<char>(b));
			}
			a_file.named = std::move(text);
			const auto packed = read_le<std::uint32_t>(*bytes, offsetof(VersionData, pluginVersion));
			a_file.version = REL::Version::unpack(packed.value_or(0));
		}
	} // namespace

	PluginFile read_plugin_file(const std::filesystem::path& a_path, std::string_view a_pluginName)
	{
		PluginFile result;
		auto file = RegularFile::open(a_path);
		// State and error are taken here because the file is moved into FileBytes below.
		result.state = file.state();
		result.error = file.error();
		result.status = status_of(file.state());
		if (!file.is_open()) {
			return result;
		}
		try {
			read_plugin_image(std::make_shared<FileBytes>(std::move(file), plugin_read_budget), a_pluginName, result);
		} catch (const std::bad_alloc&) {
			// Memory can run out midway, so fields filled before the throw stay in the result
			// beside this status.
			result.status = PluginFileStatus::unreadable;
			result.error = std::make_error_code(std::errc::not_enough_memory);
		}
		return result;
	}

	void read_plugin_image(std::shared_ptr<ImageBytes> a_bytes, std::string_view a_pluginName, PluginFile& a_file)
	{
		if (a_bytes && a_bytes->size() == 0) {
			a_file.status = PluginFileStatus::empty;
			return;
		}
		a_file.size = a_bytes ? a_bytes->size() : 0;
		// A library broken off still starts as one: "MZ".
		const auto start = a_bytes ? a_bytes->read(0, 2) : std::span<const std::byte>{};
		// Worked out before a_bytes is moved into parse, as a failed parse leaves no image to ask.
		// A broken-off file starting "MZ" becomes cut_short with needed unset, a web page starting
		// "<!" not_pe.
		const bool starts_as_library = start.size() == 2 && start[0] == std::byte{'M'} && start[1] == std::byte{'Z'};
		const auto image = PeImage::parse(std::move(a_bytes));
		if (!image) {
			a_file.status = starts_as_library ? PluginFileStatus::cut_short : PluginFileStatus::not_pe;
			return;
		}
		// With a last section at 0x400 of 0x200 bytes, the end is 1536: a file of 1000 bytes is
		// cut short, a longer one passes. Tested before the exports, whose table may lie in the
		// lost part.
		if (image->sections_end() > image->file_size()) {
			a_file.status = PluginFileStatus::cut_short;
			a_file.needed = image->sections_end();
			return;
		}
		if (!image->is_x64()) {
			a_file.status = PluginFileStatus::not_x64;
			return;
		}
		if (!image->is_dll()) {
			a_file.status = PluginFileStatus::not_dll;
			return;
		}
		for (const auto name : host_exports) {
			const auto rva = image->export_rva(name);
			if (!rva) {
				// The loop goes on after a miss, so the report can list all the absent names.
				a_file.missing_exports.push_back(name);
			} else if (name == version_export) {
				read_version_data(*image, *rva, a_file);
			}
		}
		// An unset named also differs from a_pluginName, so version data that could not be read
		// whole ends here too. The version is dropped as another library's, while named stays for
		// the report.
		if (!a_file.missing_exports.empty() || a_file.named != a_pluginName) {
			a_file.status = PluginFileStatus::other_dll;
			a_file.version.reset();
			return;
		}
		// A missing or damaged version resource does not change the verdict; product_version just
		// stays unset.
		if (const auto text = image->product_version(); text.status == VersionStatus::ok) {
			a_file.product_version = printable(text.text);
		}
		a_file.status = PluginFileStatus::ok;
	}

	std::string_view plugin_file_status_name(PluginFileStatus a_status) noexcept
	{
		switch (a_status) {
		case PluginFileStatus::ok:
			return "ok";
		case PluginFileStatus::missing:
			return "missing";
		case PluginFileStatus::empty:
			return "empty";
		case PluginFileStatus::cut_short:
			return "cut_short";
		case PluginFileStatus::not_pe:
			return "not_pe";
		case PluginFileStatus::not_x64:
			return "not_x64";
		case PluginFileStatus::not_dll:
			return "not_dll";
		case PluginFileStatus::other_dll:
			return "other_dll";
		case PluginFileStatus::folder:
			return "folder";
		case PluginFileStatus::unreadable:
			return "unreadable";
		case PluginFileStatus::dangling_link:
			break;
		}
		return "dangling_link";
	}
} // namespace tcmwd::check
