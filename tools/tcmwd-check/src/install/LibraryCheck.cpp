#include "install/LibraryCheck.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <new>
#include <span>
#include <string_view>
#include <system_error>

#include "REL/AddressLibraryNames.h"
#include "base/Files.h"
#include "tcmwd/LittleEndian.h"

namespace tcmwd::check
{
	namespace
	{
		// The checker keeps the table to look the plugin's ids up in; no other loader shares it.
		class VectorStore final : public REL::AddressTableStore
		{
		public:
			explicit VectorStore(std::vector<REL::AddressEntry>& a_table) noexcept : _table(a_table) {}

			std::span<REL::AddressEntry> existing(std::size_t) override { return {}; }

			std::span<REL::AddressEntry> create(std::size_t a_count) override
			{
				try {
					_table.resize(a_count);
				} catch (const std::bad_alloc&) {
					_table.clear();
				}
				return _table;
			}

		private:
			std::vector<REL::AddressEntry>& _table;
		};

		struct NameForm
		{
			std::string_view prefix;
			std::string_view extension;
			REL::Runtime edition;
		};

		// The names the packages give their files.
		constexpr std::array<NameForm, 3> name_forms{{
		    {"versionlib-", ".bin", REL::Runtime::AE},
		    {"version-", ".bin", REL::Runtime::SE},
		    {"version-", ".csv", REL::Runtime::VR},
		}};

		[[nodiscard]] std::string lower(std::string_view a_text)
		{
			std::string text{a_text};
			std::transform(text.begin(), text.end(), text.begin(),
			               [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
			return text;
		}

		// "1-6-640-0" as a version of four parts.
		[[nodiscard]] std::optional<REL::Version> dashed_version(std::string_view a_text)
		{
			std::array<REL::Version::value_type, 4> parts{};
			for (std::size_t i = 0; i < parts.size(); ++i) {
				const auto end = i + 1 < parts.size() ? a_text.find('-') : a_text.size();
				if (end == std::string_view::npos || end == 0) {
					return std::nullopt;
				}
				const auto piece = a_text.substr(0, end);
				const auto [at, error] = std::from_chars(piece.data(), piece.data() + piece.size(), parts[i]);
				if (error != std::errc{} || at != piece.data() + piece.size()) {
					return std::nullopt;
				}
				a_text.remove_prefix(std::min(a_text.size(), end + 1));
			}
			return REL::Version{parts[0], parts[1], parts[2], parts[3]};
		}

		// The format and version a binary file's header starts with.
		void read_header(const std::filesystem::path& a_file, LibraryFile& a_into)
		{
			auto file = RegularFile::open(a_file);
			std::array<unsigned char, 20> header{};
			if (file.read_at(0, std::as_writable_bytes(std::span{header})) != header.size()) {
				return;
			}
			const auto i32 = [&](std::size_t a_at) { return tcmwd::load_le<std::int32_t>(header.data() + a_at); };
			const auto format = i32(0);
			if (format == REL::address_library_format(REL::Runtime::AE)) {
				a_into.edition = REL::Runtime::AE;
			} else if (format == REL::address_library_format(REL::Runtime::SE)) {
				a_into.edition = REL::Runtime::SE;
			} else {
				return;
			}
			std::array<REL::Version::value_type, 4> parts{};
			for (std::size_t i = 0; i < parts.size(); ++i) {
				const auto part = i32(4 + i * 4);
				if (part < 0 || part > 0xFFFF) {
					return;
				}
				parts[i] = static_cast<REL::Version::value_type>(part);
			}
			a_into.header_version = REL::Version{parts[0], parts[1], parts[2], parts[3]};
		}

		[[nodiscard]] std::uint64_t distance(const REL::Version& a_lhs, const REL::Version& a_rhs) noexcept
		{
			const auto lhs = a_lhs.pack();
			const auto rhs = a_rhs.pack();
			return lhs > rhs ? lhs - rhs : rhs - lhs;
		}
	} // namespace

	LibraryResult check_library(Listings& a_listings, REL::Runtime a_runtime, const REL::Version& a_version,
	                            const std::optional<std::filesystem::path>& a_found)
	{
		const auto& gameFolder = a_listings.game_folder();
		LibraryResult result;
		result.relative = REL::address_library_path(a_runtime, a_version);
		result.found = a_found ? a_found : a_listings.find_path(result.relative);
		// Where nothing matches, the loader is given the name as the plugin opens it, to find it missing.
		const auto path = result.found ? *result.found
		                               : gameFolder / path_from_utf8(result.relative).value_or(std::filesystem::path{});
		std::optional<std::uint8_t> format;
		if (a_runtime != REL::Runtime::VR) {
			format = REL::address_library_format(a_runtime);
		}

		// Opened here only to be told apart: the loader opens no file that is not a regular one. Where
		// no name matches, the name the plugin opens tells a folder that cannot be looked into.
		{
			const auto file = RegularFile::open(path);
			result.file_state = file.state();
			result.file_error = file.error();
			if (file.is_open() && file.size() > largest_library) {
				result.oversized = file.size();
				result.findings.fault = LibraryStatus::damaged;
				return result;
			}
		}

		VectorStore store{result.table};
		result.findings = REL::load_address_library({path, result.relative, format, a_version}, store);
		// The plugin cannot tell a file it may not open, or a link whose target is gone, from one that
		// is not there; the player can.
		if (result.findings.fault == LibraryStatus::missing &&
		    (result.file_state == FileState::unreadable || result.file_state == FileState::dangling_link)) {
			result.findings.fault = LibraryStatus::unreadable;
		}
		result.table.resize(result.findings.count);
		return result;
	}

	LibraryFiles library_files_in(const FolderView& a_plugins, const REL::Version& a_version, std::size_t a_keep)
	{
		LibraryFiles files;
		std::vector<LibraryFile> all;
		for (const auto& entry : a_plugins.entries()) {
			// A link whose target is gone, a folder or a FIFO of that name is no library file.
			if (!entry.is_file()) {
				continue;
			}
			const auto& name = entry.name;
			const auto folded = lower(name);
			for (const auto& form : name_forms) {
				if (!folded.starts_with(form.prefix) || !folded.ends_with(form.extension)) {
					continue;
				}
				const auto version = dashed_version(std::string_view{folded}.substr(
				    form.prefix.size(), folded.size() - form.prefix.size() - form.extension.size()));
				if (!version) {
					continue;
				}
				LibraryFile file{name, form.edition, form.edition, *version, std::nullopt, entry.source};
				if (form.extension == ".bin") {
					read_header(entry.path, file);
				}
				all.push_back(std::move(file));
				break;
			}
		}
		files.count = all.size();
		std::sort(all.begin(), all.end(), [&](const LibraryFile& a_lhs, const LibraryFile& a_rhs) {
			const auto lhs = distance(a_lhs.version, a_version);
			const auto rhs = distance(a_rhs.version, a_version);
			return lhs != rhs ? lhs < rhs : a_lhs.name < a_rhs.name;
		});
		all.resize(std::min(all.size(), a_keep));
		files.nearest = std::move(all);
		return files;
	}
} // namespace tcmwd::check
