#include "REL/LibraryLoader.h"

#include <utility>

#include "REL/FileContents.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/VRAddressTable.h"

namespace REL
{
	namespace
	{
		LibraryFindings& fail(LibraryFindings& a_findings, LibraryFault a_fault, std::string a_message,
		                      bool a_fatal = false)
		{
			a_findings.fault = a_fault;
			a_findings.fatal = a_fatal;
			a_findings.message = std::move(a_message);
			a_findings.count = 0;
			return a_findings;
		}

		// Whether the header could not be read, and if so, the findings say why.
		[[nodiscard]] bool header_failed(LibraryFindings& a_findings, const AddressLibraryHeaderResult& a_read,
		                                 std::string_view a_name)
		{
			switch (a_read.status) {
			case AddressLibraryStatus::ok:
				return false;
			case AddressLibraryStatus::format_mismatch:
				fail(a_findings, LibraryFault::wrong_format, messages::unsupported_format(a_read.format), true);
				return true;
			case AddressLibraryStatus::negative_name_length:
				fail(a_findings, LibraryFault::damaged, messages::negative_name_length(a_name, a_read.name_length));
				return true;
			case AddressLibraryStatus::negative_address_count:
				fail(a_findings, LibraryFault::damaged,
				     messages::negative_address_count(a_name, a_read.header.address_count));
				return true;
			case AddressLibraryStatus::truncated:
			case AddressLibraryStatus::unhandled_type: // the entries', read after
			case AddressLibraryStatus::bad_pointer_size:
				break;
			}
			fail(a_findings, LibraryFault::truncated, messages::failed_to_locate(a_name));
			return true;
		}

		void load_binary(LibraryFindings& a_findings, const LibraryRequest& a_request, std::uint8_t a_format,
		                 AddressTableStore& a_store)
		{
			const auto name = a_request.name;
			const auto file = read_whole_file(a_request.path);
			if (file.status == FileStatus::cannot_open) {
				fail(a_findings, file_exists(a_request.path) ? LibraryFault::unreadable : LibraryFault::missing,
				     std::string{messages::failed_to_open}, true);
				return;
			}
			if (file.status != FileStatus::ok) {
				fail(a_findings, LibraryFault::unreadable, messages::failed_to_locate(name));
				return;
			}

			AddressLibraryStream stream{file.bytes()};
			const auto read = read_address_library_header(stream, a_format);
			a_findings.format = read.format;
			if (header_failed(a_findings, read, name)) {
				return;
			}

			const auto& header = read.header;
			a_findings.file_version = header.version;
			if (header.version != a_request.version) {
				fail(a_findings, LibraryFault::version_mismatch, std::string{messages::version_mismatch});
				return;
			}
			const auto count = static_cast<std::size_t>(header.address_count);
			if (count == 0) {
				// Nothing to share: every lookup reports its id as missing.
				return;
			}
			if (!a_store.existing(count).empty()) {
				// Another loader decoded this version already; its table is used as it is.
				a_findings.count = count;
				return;
			}
			if (stream_too_short(stream.remaining(), header.address_count)) {
				// Caught before a table of the announced size is made for a file that cannot fill it.
				fail(a_findings, LibraryFault::truncated, messages::failed_to_locate(name));
				return;
			}
			const auto table = a_store.create(count);
			if (table.empty()) {
				fail(a_findings, LibraryFault::no_table, std::string{messages::failed_to_create_mapping});
				return;
			}
			const auto unpacked = unpack_address_library(stream, header.pointer_size, table);
			switch (unpacked.status) {
			case AddressLibraryStatus::ok:
				sort_address_table(table, unpacked.ascending);
				a_findings.count = count;
				return;
			case AddressLibraryStatus::unhandled_type:
				fail(a_findings, LibraryFault::damaged, std::string{messages::unhandled_type});
				return;
			case AddressLibraryStatus::bad_pointer_size:
				fail(a_findings, LibraryFault::damaged,
				     messages::bad_pointer_size(name, unpacked.decoded + 1, header.pointer_size));
				return;
			case AddressLibraryStatus::truncated:
			case AddressLibraryStatus::format_mismatch: // the header's, read before
			case AddressLibraryStatus::negative_name_length:
			case AddressLibraryStatus::negative_address_count:
				break;
			}
			fail(a_findings, LibraryFault::truncated, messages::failed_to_locate(name));
		}

		void load_text_table(LibraryFindings& a_findings, const LibraryRequest& a_request, AddressTableStore& a_store)
		{
			const auto name = a_request.name;
			const auto file = read_whole_file(a_request.path);
			if (file.status != FileStatus::ok) {
				if (file_exists(a_request.path)) {
					fail(a_findings, LibraryFault::unreadable, messages::vr_unreadable_file(name));
				} else {
					fail(a_findings, LibraryFault::missing, messages::vr_missing_file(name));
				}
				return;
			}
			const auto text = file.text();

			const auto read = read_vr_table_header(text);
			if (read.fault) {
				fail(a_findings, LibraryFault::damaged, messages::vr_damaged(name, read.fault));
				return;
			}
			const auto& header = read.header;
			a_findings.label = header.label;
			// The rows are counted before a table is asked for, so that a wrong count never sizes one.
			switch (check_vr_table_rows(header)) {
			case VRTableStatus::too_many_rows:
				fail(a_findings, LibraryFault::damaged, messages::vr_too_many_rows(header.label, header.count));
				return;
			case VRTableStatus::too_few_rows:
				fail(a_findings, LibraryFault::truncated,
				     messages::vr_too_few_rows(header.label, header.entry_rows, header.count));
				return;
			case VRTableStatus::ok:
			case VRTableStatus::missing_count_row: // the header's, read before
			case VRTableStatus::short_count_row:
			case VRTableStatus::bad_count:
			case VRTableStatus::short_entry_row: // the entries', read after
			case VRTableStatus::bad_id:
			case VRTableStatus::bad_offset:
				break;
			}

			const auto count = static_cast<std::size_t>(header.count);
			if (count == 0) {
				return;
			}
			// Unlike the binary file, the text table is read into the table also when one was there.
			auto table = a_store.existing(count);
			if (table.empty()) {
				table = a_store.create(count);
			}
			if (table.empty()) {
				fail(a_findings, LibraryFault::no_table, std::string{messages::failed_to_create_mapping});
				return;
			}
			const auto entries = read_vr_table_entries(text, header, table);
			if (entries.fault) {
				fail(a_findings, LibraryFault::damaged, messages::vr_damaged(name, entries.fault));
				return;
			}
			sort_address_table(table, entries.ascending);
			a_findings.count = count;
		}
	} // namespace

	LibraryFindings load_address_library(const LibraryRequest& a_request, AddressTableStore& a_store)
	{
		LibraryFindings findings;
		if (a_request.format) {
			load_binary(findings, a_request, *a_request.format, a_store);
		} else {
			load_text_table(findings, a_request, a_store);
		}
		return findings;
	}
} // namespace REL
