#include "LibraryCheck.h"

#include <new>
#include <span>
#include <string_view>

#include "Files.h"
#include "REL/AddressLibraryNames.h"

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
	} // namespace

	LibraryResult check_library(const std::filesystem::path& a_gameFolder, REL::Runtime a_runtime,
	                            const REL::Version& a_version)
	{
		LibraryResult result;
		result.relative = REL::address_library_path(a_runtime, a_version);
		result.found = find_ignoring_case(a_gameFolder, result.relative);
		// Where nothing matches, the loader is given the name as the plugin opens it, to find it missing.
		const auto path =
		    result.found
		        ? *result.found
		        : a_gameFolder / std::filesystem::path{std::u8string{result.relative.begin(), result.relative.end()}};
		std::optional<std::uint8_t> format;
		if (a_runtime != REL::Runtime::VR) {
			format = REL::address_library_format(a_runtime);
		}

		VectorStore store{result.table};
		auto findings = REL::load_address_library({path, result.relative, format, a_version}, store);
		result.status = findings.fault;
		result.plugin_message = std::move(findings.message);
		result.format = findings.format;
		result.file_version = findings.file_version;
		result.label = std::move(findings.label);
		result.table.resize(findings.count);
		return result;
	}
} // namespace tcmwd::check
