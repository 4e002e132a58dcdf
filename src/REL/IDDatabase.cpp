#include "REL/IDDatabase.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <fmt/format.h>

#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/Module.h"
#include "REL/Unicode.h"
#include "SKSE/Report.h"

namespace REL
{
	namespace
	{
		std::string utf8_or_unknown(std::wstring_view a_filename)
		{
			auto name = utf16_to_utf8(a_filename);
			return name ? std::move(*name) : std::string{messages::unknown_filename};
		}

		// The database's table lives in the shared section of its game version.
		class SectionStore final : public AddressTableStore
		{
		public:
			SectionStore(SharedMapping& a_mapping, const Version& a_version)
			    : _mapping(a_mapping), _name(shared_section_name(a_version))
			{}

			std::span<AddressEntry> existing(std::size_t a_count) override
			{
				return _mapping.open_existing(_name, size_of(a_count)) ? view(a_count) : std::span<AddressEntry>{};
			}

			std::span<AddressEntry> create(std::size_t a_count) override
			{
				return _mapping.open_or_create(_name, size_of(a_count)) ? view(a_count) : std::span<AddressEntry>{};
			}

		private:
			static std::uint64_t size_of(std::size_t a_count) noexcept
			{
				return static_cast<std::uint64_t>(a_count) * sizeof(AddressEntry);
			}

			[[nodiscard]] std::span<AddressEntry> view(std::size_t a_count) const noexcept
			{
				return {static_cast<AddressEntry*>(_mapping.view()), a_count};
			}

			SharedMapping& _mapping;
			std::wstring _name;
		};
	} // namespace

	detail::ResettableInit& detail::database_init() noexcept
	{
		static ResettableInit init;
		return init;
	}

	IDDatabase& IDDatabase::storage() noexcept
	{
		static IDDatabase database;
		return database;
	}

	IDDatabase& IDDatabase::instance()
	{
		auto& database = storage();
		detail::database_init().run_once([&] { database.load_for_runtime(); });
		return database;
	}

	std::uint64_t IDDatabase::id2offset(std::uint64_t a_id) const
	{
		if (const auto offset = find_offset(table(), a_id)) {
			return *offset;
		}
		SKSE::report_fatal(messages::missing_id(a_id));
	}

	void IDDatabase::reset() noexcept
	{
		storage().forget();
		detail::database_init().reset();
	}

	void IDDatabase::forget() noexcept
	{
		_mapping.close();
		_table = nullptr;
		_count = 0;
	}

	void IDDatabase::use_mapping(std::uint64_t a_count) noexcept
	{
		_table = static_cast<entry_t*>(_mapping.view());
		_count = static_cast<std::size_t>(a_count);
	}

	void IDDatabase::load_for_runtime()
	{
		// This runs while the plugin image initialises: nothing may leave it as an exception.
		try {
			const auto& module = Module::instance();
			const auto version = module.version();
			const auto runtime = module.runtime();
			const auto path = address_library_path(runtime, version);
			const auto wide = utf8_to_utf16(path);
			const std::wstring filename = wide ? *wide : std::wstring{L"<unknown filename>"};
			if (runtime == Runtime::VR) {
				static_cast<void>(load_csv(filename, version, true));
			} else {
				static_cast<void>(load_file(filename, version, address_library_format(runtime), true));
			}
		} catch (const std::exception& e) {
			SKSE::report_fatal(messages::failed_to_load(e.what()));
		} catch (...) {
			SKSE::report_fatal(messages::failed_to_load({}));
		}
	}

	bool IDDatabase::load_file(std::wstring_view a_filename, const Version& a_version, std::uint8_t a_format,
	                           bool a_failOnMismatch)
	{
		const auto name = utf8_or_unknown(a_filename);
		return load({std::filesystem::path{std::wstring{a_filename}}, name, a_format, a_version}, a_failOnMismatch);
	}

	bool IDDatabase::load_csv(std::wstring_view a_filename, const Version& a_version, bool a_failOnError)
	{
		const auto name = utf8_or_unknown(a_filename);
		return load({std::filesystem::path{std::wstring{a_filename}}, name, std::nullopt, a_version}, a_failOnError);
	}

	bool IDDatabase::load(const LibraryRequest& a_request, bool a_fail)
	{
		forget();
		SectionStore store{_mapping, a_request.version};
		const auto findings = load_address_library(a_request, store);
		if (findings.loaded()) {
			use_mapping(findings.count);
			return true;
		}

		// A half-decoded table is not left for the other modules of the process to find.
		forget();
		if (findings.fatal) {
			SKSE::report_fatal(findings.message);
		}
		// The report returns only when the caller lets the process go on; the load failed all the same.
		static_cast<void>(SKSE::report_error(findings.message, a_fail));
		return false;
	}
} // namespace REL
