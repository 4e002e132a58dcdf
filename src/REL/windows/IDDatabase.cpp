/*
 * Fills the id-to-offset table for the running game version and answers lookups from it.
 * instance() triggers one load, which picks the CSV reader for VR and the binary reader otherwise.
 * Both readers check the file's header first, then place the table in a named mapping that modules
 * of the process can share, and sort it after decoding. The table pointer and count are only a
 * view into that mapping, so they are set after it opens and dropped when it closes.
 */
#include "REL/IDDatabase.h"

#include <exception>

#include <fmt/format.h>

#include "FileContents.h"
#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/Module.h"
#include "REL/Unicode.h"
#include "REL/VRAddressTable.h"
#include "SKSE/Report.h"

namespace REL
{
	namespace
	{
		// The result serves messages only; files are opened by their wide name, so a name that
		// cannot be converted does not stop a load.
		std::string utf8_or_unknown(std::wstring_view a_filename)
		{
			auto name = utf16_to_utf8(a_filename);
			return name ? std::move(*name) : std::string{messages::unknown_filename};
		}
	} // namespace

	std::mutex& detail::database_lock() noexcept
	{
		// A function-local static is built on first use, so the lock is ready even when another
		// file's static initialiser asks for it.
		static std::mutex lock;
		return lock;
	}

	std::atomic_bool& detail::database_loaded() noexcept
	{
		static std::atomic_bool loaded{false};
		return loaded;
	}

	IDDatabase& IDDatabase::storage() noexcept
	{
		static IDDatabase database;
		return database;
	}

	IDDatabase& IDDatabase::instance()
	{
		auto& database = storage();
		auto& loaded = detail::database_loaded();
		// Double-checked: the acquire load pairs with the release store below, so a thread that
		// sees true also sees the finished table and skips the lock.
		if (!loaded.load(std::memory_order_acquire)) {
			const std::lock_guard guard{detail::database_lock()};
			// Another thread may have loaded the table while this one waited. Relaxed is enough
			// here because the mutex already orders the two.
			if (!loaded.load(std::memory_order_relaxed)) {
				database.load_for_runtime();
				loaded.store(true, std::memory_order_release);
			}
		}
		return database;
	}

	std::uint64_t IDDatabase::id2offset(std::uint64_t a_id) const
	{
		if (const auto offset = find_offset(table(), a_id)) {
			return *offset;
		}
		// Nothing is returned after this call: the function relies on report_fatal not coming
		// back.
		SKSE::report_fatal(messages::missing_id(a_id));
	}

	void IDDatabase::reset() noexcept
	{
		// The database object itself stays; with the flag lowered, the next instance() call loads
		// into it again.
		storage().forget();
		detail::database_loaded().store(false, std::memory_order_release);
	}

	void IDDatabase::forget() noexcept
	{
		// _table points into the mapped view, so pointer and count are cleared together with it.
		_mapping.close();
		_table = nullptr;
		_count = 0;
	}

	// The mapping must already be open and hold room for a_count entries.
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
			// Windows does not allow angle brackets in file names, so this placeholder cannot be
			// opened and the load ends in the usual report for an absent file.
			const std::wstring filename = wide ? *wide : std::wstring{L"<unknown filename>"};
			if (runtime == Runtime::VR) {
				static_cast<void>(load_csv(filename, version, true));
			} else {
				static_cast<void>(load_file(filename, version, address_library_format(runtime), true));
			}
		} catch (const std::exception& e) {
			SKSE::report_fatal(fmt::format("Failed to load the address library: {}", e.what()));
		} catch (...) {
			SKSE::report_fatal("Failed to load the address library");
		}
	}

	bool IDDatabase::load_file(std::wstring_view a_filename, const Version& a_version, std::uint8_t a_format,
	                           bool a_failOnMismatch)
	{
		const auto filename = utf8_or_unknown(a_filename);
		const auto file = detail::read_whole_file(a_filename);
		if (file.status == detail::FileStatus::cannot_open) {
			// A file that cannot be opened is fatal whatever a_failOnMismatch says; the flag only
			// steers the failures passed to report_error.
			SKSE::report_fatal(messages::failed_to_open);
		}
		if (file.status != detail::FileStatus::ok) {
			return SKSE::report_error(messages::failed_to_locate(filename), a_failOnMismatch);
		}

		// The stream works on the bytes held by file, which therefore has to stay in scope until
		// unpacking is done.
		istream_t stream{file.bytes()};
		const auto read = read_address_library_header(stream, a_format);
		switch (read.status) {
		case AddressLibraryStatus::ok:
			break;
		case AddressLibraryStatus::format_mismatch:
			SKSE::report_fatal(messages::unsupported_format(read.format));
		case AddressLibraryStatus::negative_name_length:
			return SKSE::report_error(messages::negative_name_length(filename, read.name_length), a_failOnMismatch);
		case AddressLibraryStatus::negative_address_count:
			return SKSE::report_error(messages::negative_address_count(filename, read.header.address_count),
			                          a_failOnMismatch);
		case AddressLibraryStatus::truncated:
		default:
			return SKSE::report_error(messages::failed_to_locate(filename), a_failOnMismatch);
		}

		const auto& header = read.header;
		// The shared section is named after a_version, so a table for another version must be
		// turned away before it could be published under that name.
		if (header.version != a_version) {
			return SKSE::report_error(messages::version_mismatch, a_failOnMismatch);
		}

		// Only now is the previous table given up; a file rejected by the header checks above
		// leaves it in place.
		forget();
		// The cast cannot wrap, as a negative count was already turned away by its own status.
		const auto count = static_cast<std::uint64_t>(header.address_count);
		if (count == 0) {
			// Nothing to share: every lookup reports its id as missing.
			return true;
		}
		const auto name = shared_section_name(a_version);
		const auto size = count * sizeof(entry_t);
		// This comes before the length check because a table that is already decoded needs nothing
		// more from the stream.
		if (_mapping.open_existing(name, size)) {
			// Another module of the process decoded this version already; its table is used as it is.
			use_mapping(count);
			return true;
		}
		if (stream_too_short(stream.remaining(), header.address_count)) {
			// Caught before a section of the announced size is made for a file that cannot fill it.
			return SKSE::report_error(messages::failed_to_locate(filename), a_failOnMismatch);
		}
		if (!_mapping.open_or_create(name, size)) {
			forget();
			return SKSE::report_error(messages::failed_to_create_mapping, a_failOnMismatch);
		}
		// The span that unpack_file decodes into is built from _table and _count, so they must be
		// set first.
		use_mapping(count);
		static_cast<void>(unpack_file(stream, header, filename, a_failOnMismatch));
		return true;
	}

	bool IDDatabase::unpack_file(istream_t& a_stream, const header_t& a_header, std::string_view a_filename,
	                             bool a_failOnMismatch)
	{
		const std::span table{_table, _count};
		const auto unpacked = unpack_address_library(a_stream, a_header.pointer_size, table);
		if (unpacked.status == AddressLibraryStatus::ok) {
			// Sorting happens in place, in the shared view, and is told whether the ids already
			// arrived in order.
			sort_address_table(table, unpacked.ascending);
			return true;
		}

		// A half-decoded table is not left for the other modules of the process to find.
		forget();
		// The table span is dangling once the mapping is closed; from here on only the values in
		// unpacked are used.
		switch (unpacked.status) {
		case AddressLibraryStatus::unhandled_type:
			return SKSE::report_error(messages::unhandled_type, a_failOnMismatch);
		case AddressLibraryStatus::bad_pointer_size:
			// The message counts entries from one: if none were decoded, the failure is in entry
			// 1.
			return SKSE::report_error(
			    messages::bad_pointer_size(a_filename, unpacked.decoded + 1, a_header.pointer_size), a_failOnMismatch);
		case AddressLibraryStatus::truncated:
		default:
			return SKSE::report_error(messages::failed_to_locate(a_filename), a_failOnMismatch);
		}
	}

	bool IDDatabase::load_csv(std::wstring_view a_filename, const Version& a_version, bool a_failOnError)
	{
		const auto filename = utf8_or_unknown(a_filename);
		// Asked separately so that an absent file and one that exists but cannot be read get
		// different messages.
		if (!detail::file_exists(a_filename)) {
			return SKSE::report_error(messages::vr_missing_file(filename), a_failOnError);
		}
		const auto file = detail::read_whole_file(a_filename);
		if (file.status != detail::FileStatus::ok) {
			return SKSE::report_error(messages::vr_unreadable_file(filename), a_failOnError);
		}
		// A view into file's buffer, not a copy; the header pass and the entry pass both read from
		// it.
		const std::string_view text{reinterpret_cast<const char*>(file.data.get()), file.size};

		const auto read = read_vr_table_header(text);
		if (read.fault) {
			return SKSE::report_error(messages::vr_damaged(filename, read.fault), a_failOnError);
		}
		const auto& header = read.header;
		// The rows are counted before the section is made, so that a wrong count never sizes one.
		switch (check_vr_table_rows(header)) {
		// Rows are counted by line feeds, so an empty extra line counts too: a count of 3 followed
		// by three entries and a blank line gives four rows and is refused.
		case VRTableStatus::too_many_rows:
			return SKSE::report_error(messages::vr_too_many_rows(header.label, header.count), a_failOnError);
		case VRTableStatus::too_few_rows:
			return SKSE::report_error(messages::vr_too_few_rows(header.label, header.entry_rows, header.count),
			                          a_failOnError);
		default:
			break;
		}

		forget();
		// An empty table is a valid result; no section is made, and the lookup table stays empty.
		if (header.count == 0) {
			return true;
		}
		const auto name = shared_section_name(a_version);
		const auto size = header.count * sizeof(entry_t);
		// Creation is tried only if no section of that name could be opened; the rows are decoded
		// into it in either case.
		if (!_mapping.open_existing(name, size) && !_mapping.open_or_create(name, size)) {
			forget();
			return SKSE::report_error(messages::failed_to_create_mapping, a_failOnError);
		}
		use_mapping(header.count);

		const std::span table{_table, _count};
		const auto entries = read_vr_table_entries(text, header, table);
		if (entries.fault) {
			// A bad row can turn up after earlier ones were written, so the partly filled table is
			// dropped before the report.
			forget();
			return SKSE::report_error(messages::vr_damaged(filename, entries.fault), a_failOnError);
		}
		// Equal neighbours still count as ascending: ids 5, 5, 7 keep the flag, while 5, 7, 6
		// clear it.
		sort_address_table(table, entries.ascending);
		return true;
	}
} // namespace REL
