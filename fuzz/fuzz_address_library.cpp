// The binary address library decoder, fed whole files. Every input is read as a "version-" file
// and as a "versionlib-" file, the way the loader of each runtime reads it: whatever the bytes, the
// decode must end in a status, and a table it reports as complete must answer every id it holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "REL/AddressLibrary.h"
#include "REL/AddressLibraryNames.h"
#include "REL/IDDatabaseMessages.h"

using tcmwd::fuzz::check;

namespace
{

	void decode(std::span<const std::byte> a_file, std::uint8_t a_format)
	{
		REL::AddressLibraryStream stream{a_file};
		const auto read = REL::read_address_library_header(stream, a_format);
		if (read.status != REL::AddressLibraryStatus::ok) {
			// The loader names the header's numbers in its reports.
			static_cast<void>(REL::messages::unsupported_format(read.format));
			static_cast<void>(REL::messages::negative_name_length("fuzz.bin", read.name_length));
			return;
		}
		const auto& header = read.header;
		check(header.address_count >= 0);
		if (REL::stream_too_short(stream.remaining(), header.address_count)) {
			return;
		}
		// Each entry takes at least its type byte, so the table is never larger than the file.
		check(static_cast<std::size_t>(header.address_count) <= stream.remaining());

		std::vector<REL::AddressEntry> table(static_cast<std::size_t>(header.address_count));
		const auto before = stream.position();
		const auto unpacked = REL::unpack_address_library(stream, header.pointer_size, table);
		check(stream.position() >= before);
		check(unpacked.decoded <= table.size());
		if (unpacked.status != REL::AddressLibraryStatus::ok) {
			static_cast<void>(REL::messages::bad_pointer_size("fuzz.bin", unpacked.decoded + 1, header.pointer_size));
			return;
		}
		check(unpacked.decoded == table.size());

		REL::sort_address_table(table, unpacked.ascending);
		for (std::size_t i = 1; i < table.size(); ++i) {
			check(table[i - 1].id <= table[i].id);
		}
		for (const auto& entry : table) {
			const auto offset = REL::find_offset(table, entry.id);
			check(offset.has_value());
		}
		// An id one past the largest one is never found unless it wrapped onto a present one.
		if (!table.empty() && table.back().id != UINT64_MAX) {
			check(!REL::find_offset(table, table.back().id + 1).has_value());
		}
	}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	const std::span file{reinterpret_cast<const std::byte*>(a_data), a_size};
	decode(file, REL::address_library_format(REL::Runtime::SE));
	decode(file, REL::address_library_format(REL::Runtime::AE));
	return 0;
}
