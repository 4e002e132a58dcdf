#include "LibraryCheck.h"

#include <span>
#include <string_view>

#include "Files.h"
#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabaseMessages.h"
#include "REL/VRAddressTable.h"

namespace tcmwd::check
{
	namespace
	{
		void fail(LibraryResult& a_result, LibraryStatus a_status, std::string a_message)
		{
			a_result.status = a_status;
			a_result.plugin_message = std::move(a_message);
			a_result.table.clear();
		}

		void check_binary(LibraryResult& a_result, std::span<const std::byte> a_bytes, REL::Runtime a_runtime,
		                  const REL::Version& a_version)
		{
			const auto& name = a_result.relative;
			REL::AddressLibraryStream stream{a_bytes};
			const auto read = REL::read_address_library_header(stream, REL::address_library_format(a_runtime));
			a_result.format = read.format;
			switch (read.status) {
			case REL::AddressLibraryStatus::ok:
				break;
			case REL::AddressLibraryStatus::format_mismatch:
				return fail(a_result, LibraryStatus::wrong_format, REL::messages::unsupported_format(read.format));
			case REL::AddressLibraryStatus::negative_name_length:
				return fail(a_result, LibraryStatus::damaged,
				            REL::messages::negative_name_length(name, read.name_length));
			case REL::AddressLibraryStatus::negative_address_count:
				return fail(a_result, LibraryStatus::damaged,
				            REL::messages::negative_address_count(name, read.header.address_count));
			case REL::AddressLibraryStatus::truncated:
			default:
				return fail(a_result, LibraryStatus::truncated, REL::messages::failed_to_locate(name));
			}

			const auto& header = read.header;
			a_result.file_version = header.version;
			if (header.version != a_version) {
				return fail(a_result, LibraryStatus::version_mismatch, std::string{REL::messages::version_mismatch});
			}
			if (REL::stream_too_short(stream.remaining(), header.address_count)) {
				return fail(a_result, LibraryStatus::truncated, REL::messages::failed_to_locate(name));
			}
			a_result.table.resize(static_cast<std::size_t>(header.address_count));
			const auto unpacked = REL::unpack_address_library(stream, header.pointer_size, a_result.table);
			switch (unpacked.status) {
			case REL::AddressLibraryStatus::ok:
				REL::sort_address_table(a_result.table, unpacked.ascending);
				a_result.status = LibraryStatus::ok;
				return;
			case REL::AddressLibraryStatus::unhandled_type:
				return fail(a_result, LibraryStatus::damaged, std::string{REL::messages::unhandled_type});
			case REL::AddressLibraryStatus::bad_pointer_size:
				return fail(a_result, LibraryStatus::damaged,
				            REL::messages::bad_pointer_size(name, unpacked.decoded + 1, header.pointer_size));
			case REL::AddressLibraryStatus::truncated:
			default:
				return fail(a_result, LibraryStatus::truncated, REL::messages::failed_to_locate(name));
			}
		}

		void check_text_table(LibraryResult& a_result, std::span<const std::byte> a_bytes)
		{
			const auto& name = a_result.relative;
			const std::string_view text{reinterpret_cast<const char*>(a_bytes.data()), a_bytes.size()};
			const auto read = REL::read_vr_table_header(text);
			if (read.fault) {
				return fail(a_result, LibraryStatus::damaged, REL::messages::vr_damaged(name, read.fault));
			}
			const auto& header = read.header;
			a_result.label = header.label;
			switch (REL::check_vr_table_rows(header)) {
			case REL::VRTableStatus::too_many_rows:
				return fail(a_result, LibraryStatus::damaged,
				            REL::messages::vr_too_many_rows(header.label, header.count));
			case REL::VRTableStatus::too_few_rows:
				return fail(a_result, LibraryStatus::truncated,
				            REL::messages::vr_too_few_rows(header.label, header.entry_rows, header.count));
			default:
				break;
			}
			a_result.table.resize(static_cast<std::size_t>(header.count));
			const auto entries = REL::read_vr_table_entries(text, header, a_result.table);
			if (entries.fault) {
				return fail(a_result, LibraryStatus::damaged, REL::messages::vr_damaged(name, entries.fault));
			}
			REL::sort_address_table(a_result.table, entries.ascending);
			a_result.status = LibraryStatus::ok;
		}
	} // namespace

	LibraryResult check_library(const std::filesystem::path& a_gameFolder, REL::Runtime a_runtime,
	                            const REL::Version& a_version)
	{
		LibraryResult result;
		result.relative = REL::address_library_path(a_runtime, a_version);
		const bool textTable = a_runtime == REL::Runtime::VR;
		result.found = find_ignoring_case(a_gameFolder, result.relative);
		if (!result.found) {
			fail(result, LibraryStatus::missing,
			     textTable ? REL::messages::vr_missing_file(result.relative)
			               : std::string{REL::messages::failed_to_open});
			return result;
		}
		const auto file = read_file(*result.found);
		if (file.status != ReadStatus::ok) {
			if (textTable) {
				fail(result, LibraryStatus::unreadable, REL::messages::vr_unreadable_file(result.relative));
			} else if (file.status == ReadStatus::cannot_open) {
				fail(result, LibraryStatus::unreadable, std::string{REL::messages::failed_to_open});
			} else {
				fail(result, LibraryStatus::unreadable, REL::messages::failed_to_locate(result.relative));
			}
			return result;
		}
		if (textTable) {
			check_text_table(result, file.bytes);
		} else {
			check_binary(result, file.bytes, a_runtime, a_version);
		}
		return result;
	}
} // namespace tcmwd::check
