// Cuts a real address library file down to its first entries, with the entry count rewritten to
// match, so that it can seed a fuzzer: whole files are far larger than the inputs worth mutating.
//   seed_cut <in.bin|in.csv> <out> <entries>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "REL/AddressLibrary.h"
#include "REL/VRAddressTable.h"

namespace
{
	// A file that cannot be opened gives an empty vector, not an error of its own.
	std::vector<char> read_all(const char* a_path)
	{
		std::ifstream in{a_path, std::ios::binary};
		return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
	}

	bool cut_binary(const std::vector<char>& a_file, std::uint64_t a_entries, std::string& a_out)
	{
		const std::span bytes{reinterpret_cast<const std::byte*>(a_file.data()), a_file.size()};
		REL::AddressLibraryStream stream{bytes};
		std::int32_t format = 0;
		// The header reader takes the expected format as one byte, so the file's own number is
		// range-checked before it is narrowed and passed on.
		if (!stream.read(format) || format < 0 || format > UINT8_MAX) {
			return false;
		}
		// Reading the format moved the stream, and the header reader starts from the file's first
		// byte.
		stream = REL::AddressLibraryStream{bytes};
		const auto read = REL::read_address_library_header(stream, static_cast<std::uint8_t>(format));
		if (read.status != REL::AddressLibraryStatus::ok) {
			return false;
		}
		// The entry count is the header's last field: if the header ends at byte 100, the count
		// begins at byte 96.
		const auto count_at = stream.position() - sizeof(std::int32_t);
		const auto kept = std::min<std::uint64_t>(a_entries, static_cast<std::uint64_t>(read.header.address_count));
		// The table's size tells the unpacker how many entries to decode. Entries vary in length,
		// so only decoding them shows where the last kept one ends, which is the stream's position
		// afterwards.
		std::vector<REL::AddressEntry> table(kept);
		const auto entries_at = stream.position();
		if (REL::unpack_address_library(stream, read.header.pointer_size, table).status !=
		    REL::AddressLibraryStatus::ok) {
			return false;
		}
		const auto count = static_cast<std::int32_t>(kept);
		a_out.assign(a_file.data(), count_at);
		a_out.append(reinterpret_cast<const char*>(&count), sizeof(count));
		a_out.append(a_file.data() + entries_at, stream.position() - entries_at);
		return true;
	}

	bool cut_csv(const std::vector<char>& a_file, std::uint64_t a_entries, std::string& a_out)
	{
		const std::string_view text{a_file.data(), a_file.size()};
		const auto read = REL::read_vr_table_header(text);
		if (read.fault) {
			return false;
		}
		// The first row is copied as it stands, the count row is written anew with its label, and
		// the kept entry rows follow unchanged.
		REL::CsvCursor cursor{text};
		cursor.skip_row();
		const auto header_end = cursor.position();
		cursor.seek(read.header.entries_at);
		// Asking for 50 entries of a table with 20 rows keeps 20, and the new count row says 20,
		// so count and rows agree.
		const auto kept = std::min(a_entries, read.header.entry_rows);
		for (std::uint64_t i = 0; i < kept; ++i) {
			cursor.skip_row();
		}
		a_out.assign(text.substr(0, header_end));
		a_out += fmt::format("{},{}\n", kept, read.header.label);
		a_out.append(text.substr(read.header.entries_at, cursor.position() - read.header.entries_at));
		return true;
	}
} // namespace

int main(int a_argc, char** a_argv)
{
	if (a_argc != 4) {
		std::fputs("usage: seed_cut <in.bin|in.csv> <out> <entries>\n", stderr);
		return 2;
	}
	const std::string_view in{a_argv[1]};
	const auto file = read_all(a_argv[1]);
	const auto entries = std::strtoull(a_argv[3], nullptr, 10);
	std::string out;
	// The match is case-sensitive, and a name with any other ending is read as binary.
	const bool csv = in.size() >= 4 && in.substr(in.size() - 4) == ".csv";
	if (!(csv ? cut_csv(file, entries, out) : cut_binary(file, entries, out))) {
		std::fprintf(stderr, "seed_cut: %s is not a readable address library\n", a_argv[1]);
		return 1;
	}
	std::ofstream{a_argv[2], std::ios::binary}.write(out.data(), static_cast<std::streamsize>(out.size()));
	return 0;
}
