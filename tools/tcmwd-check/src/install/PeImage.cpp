/*
 * Reads the headers of a Windows image once, in parse, and then answers questions about its
 * sections, exports and version text from the bytes it keeps hold of. Addresses inside the image
 * are relative virtual addresses; at_rva turns them into file offsets through the section table,
 * and the export and resource lookups go through it. Version text takes two steps: the resource
 * tree leads to the version resource, whose nested blocks are then searched by key. Input that is
 * cut short or inconsistent ends in an absent value or a status, so callers must test each result
 * before use.
 */
#include "install/PeImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "tcmwd/LittleEndian.h"

namespace tcmwd::check
{
	namespace
	{
		// Header layout of a Windows image.
		constexpr std::size_t dos_header_size = 0x40;
		constexpr std::size_t dos_new_header_field = 0x3C;
		// The field that points to the new header is the last of the DOS header, so one read of
		// dos_header_size covers it.
		static_assert(dos_new_header_field + sizeof(std::uint32_t) == dos_header_size);
		constexpr std::size_t file_header_size = 20;
		// The file header's fields are counted from its own start, after the four signature bytes,
		// which parse cuts off before it uses them.
		constexpr std::size_t machine_field = 0;
		constexpr std::uint16_t amd64_machine = 0x8664;
		constexpr std::size_t section_count_field = 2;
		constexpr std::size_t optional_header_size_field = 16;
		constexpr std::size_t characteristics_field = 18;
		constexpr std::uint16_t dll_flag = 0x2000;
		constexpr std::uint32_t pe_signature = 0x00004550; // "PE\0\0"
		// A section header: its name, then its sizes and places, and its characteristics last.
		constexpr std::size_t section_header_size = 40;
		constexpr std::size_t section_name_size = 8;
		constexpr std::size_t section_virtual_size_field = 8;
		constexpr std::size_t section_virtual_address_field = 12;
		constexpr std::size_t section_raw_size_field = 16;
		constexpr std::size_t section_raw_pointer_field = 20;
		constexpr std::size_t section_characteristics_field = 36;
		static_assert(section_name_size <= section_virtual_size_field);
		static_assert(section_characteristics_field + sizeof(std::uint32_t) == section_header_size);
		// Offsets in the optional header. These three hold for PE32 and PE32+ alike: the wider
		// image base of PE32+ takes the room of a 32-bit field that only PE32 has. The directory
		// count lies 16 bytes further on in PE32+ (108 against 92), because four stack and heap
		// sizes before it grow from 4 to 8 bytes.
		constexpr std::size_t entry_point_field = 16;
		constexpr std::size_t image_size_field = 56;
		constexpr std::size_t headers_size_field = 60;
		constexpr std::uint16_t pe32_magic = 0x10B;
		constexpr std::uint16_t pe32_plus_magic = 0x20B;
		constexpr std::size_t pe32_image_base_field = 28;
		constexpr std::size_t pe32_plus_image_base_field = 24;
		constexpr std::size_t pe32_directory_count_field = 92;
		constexpr std::size_t pe32_plus_directory_count_field = 108;
		// A data directory entry: the directory's relative virtual address and its size.
		constexpr std::size_t directory_entry_size = 8;
		constexpr std::size_t directory_size_field = 4;
		static_assert(directory_size_field + sizeof(std::uint32_t) == directory_entry_size);
		constexpr std::uint32_t export_directory_index = 0;
		constexpr std::uint32_t resource_directory_index = 2;

		// The export directory: flags, time stamp, version, name, ordinal base, then the counts of
		// its functions and names and the places of its three tables.
		constexpr std::size_t export_directory_size = 40;
		constexpr std::size_t export_function_count_field = 20;
		constexpr std::size_t export_name_count_field = 24;
		constexpr std::size_t export_functions_field = 28;
		constexpr std::size_t export_names_field = 32;
		constexpr std::size_t export_ordinals_field = 36;
		static_assert(export_ordinals_field + sizeof(std::uint32_t) == export_directory_size);
		// A plugin exports a handful of names; a library with more is not searched through past these.
		constexpr std::uint32_t exports_looked_at = 65536;
		// The resource tree read at most: a game's icons and version take a few hundred KiB.
		constexpr std::uint32_t resource_tree_limit = 16u << 20;

		// The resource tree.
		// A directory: characteristics, time stamp, version, then the counts of its named and id
		// entries; its entries follow it.
		constexpr std::size_t resource_directory_size = 16;
		constexpr std::size_t named_entries_field = 12;
		constexpr std::size_t id_entries_field = 14;
		static_assert(id_entries_field + sizeof(std::uint16_t) == resource_directory_size);
		// An entry: its name or id, then the place of its subdirectory or data entry.
		constexpr std::size_t resource_entry_size = 8;
		constexpr std::size_t entry_target_field = 4;
		static_assert(entry_target_field + sizeof(std::uint32_t) == resource_entry_size);
		// A data entry: the data's relative virtual address, its size, its code page and a reserved field.
		constexpr std::size_t resource_data_entry_size = 16;
		constexpr std::size_t data_size_field = 4;
		static_assert(data_size_field + sizeof(std::uint32_t) <= resource_data_entry_size);
		// The same bit in two different fields of an entry: in the target it marks a subdirectory,
		// in the name it marks a named entry rather than an id.
		constexpr std::uint32_t subdirectory_flag = 0x80000000;
		constexpr std::uint32_t named_entry_flag = 0x80000000;
		constexpr std::uint32_t version_resource_type = 16;
		constexpr std::uint32_t version_resource_name = 1;
		constexpr std::uint32_t neutral_language = 0;
		constexpr std::uint32_t us_english = 0x409;
		// A tree deeper than its three levels, or looping back on itself, is not followed.
		constexpr std::size_t resource_levels = 3;

		// Version blocks: length, value length, type, then the key.
		constexpr std::size_t block_value_length_field = 2;
		constexpr std::size_t block_type_field = 4;
		constexpr std::size_t block_header_size = 6;
		static_assert(block_type_field + sizeof(std::uint16_t) == block_header_size);
		constexpr std::uint16_t text_block_type = 1;
		// The string table the system reads: US English, Unicode.
		constexpr std::string_view us_english_unicode_table = "040904B0";
		constexpr std::size_t block_alignment = 4;

		// Rounds up to the next multiple of four by adding three and clearing the low two bits: 38
		// becomes 40, and 40 stays 40. The mask works only while block_alignment is a power of
		// two.
		[[nodiscard]] constexpr std::size_t align_up(std::size_t a_offset) noexcept
		{
			return (a_offset + block_alignment - 1) & ~(block_alignment - 1);
		}

		// ASCII letters compared without case, as the system compares keys.
		[[nodiscard]] bool same_key(std::u16string_view a_key, std::string_view a_wanted) noexcept
		{
			const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
			// The sizes are compared first, because std::equal takes its length from a_key alone
			// and would run past a shorter a_wanted.
			return a_key.size() == a_wanted.size() &&
			       std::equal(a_key.begin(), a_key.end(), a_wanted.begin(), [&](char16_t k, char w) {
				       // Through unsigned char, so that a char above 0x7F is not sign-extended
				       // into a different 16-bit value.
				       return fold(k) == fold(static_cast<char16_t>(static_cast<unsigned char>(w)));
			       });
		}

		// One block of a version resource.
		struct Block
		{
			// A view into the key store passed to read_block, so it holds only until the next
			// block is read with the same store. The value and children spans point into the
			// resource itself and are not affected.
			std::u16string_view key;
			std::uint16_t value_length{0};
			std::span<const std::byte> value;    // from the value's start to the block's end
			std::span<const std::byte> children; // from the first child to the block's end
		};

		// Reads the block at the start of a_bytes, which may have other blocks after it, and gives
		// its unpadded length in a_length. Absent when the header is cut short, the length is
		// below the header's own 6 bytes or beyond a_bytes, or the key has no terminator inside
		// the block.
		[[nodiscard]] std::optional<Block> read_block(std::span<const std::byte> a_bytes, std::u16string& a_keyStore,
		                                              std::size_t& a_length)
		{
			const auto length = read_le<std::uint16_t>(a_bytes, 0);
			const auto valueLength = read_le<std::uint16_t>(a_bytes, block_value_length_field);
			const auto type = read_le<std::uint16_t>(a_bytes, block_type_field);
			if (!length || !valueLength || !type || *length < block_header_size || *length > a_bytes.size()) {
				return std::nullopt;
			}
			// From here on reads are confined to this block, so a key without a terminator cannot
			// run on into its neighbour.
			const auto block = a_bytes.first(*length);
			a_keyStore.clear();
			std::size_t offset = block_header_size;
			for (;;) {
				const auto c = read_le<std::uint16_t>(block, offset);
				if (!c) {
					return std::nullopt;
				}
				offset += sizeof(char16_t);
				if (*c == 0) {
					break;
				}
				a_keyStore.push_back(static_cast<char16_t>(*c));
			}
			// Padding is counted from the block's start. For VS_VERSION_INFO the header takes 6
			// bytes and the key with its terminator 32, so the value starts at 40 instead of 38.
			// The clamp to the block's size keeps subspan within bounds when a block ends right
			// after its key.
			const auto valueAt = std::min(align_up(offset), block.size());
			// Text values count characters, binary ones bytes.
			const std::size_t valueBytes =
			    *type == text_block_type ? std::size_t{*valueLength} * sizeof(char16_t) : *valueLength;
			// A value length that claims more than the block holds leaves no children instead of a
			// span past the end.
			const auto childrenAt = std::min(align_up(valueAt + valueBytes), block.size());
			a_length = *length;
			return Block{a_keyStore, *valueLength, block.subspan(valueAt), block.subspan(childrenAt)};
		}

		// The first child block with the key, or absent; a_damaged is set when the blocks overrun.
		[[nodiscard]] std::optional<Block> find_child(std::span<const std::byte> a_children, std::string_view a_key,
		                                              std::u16string& a_keyStore, bool& a_damaged)
		{
			// Offsets count from the first child, which itself starts on a multiple of four within
			// its parent, so aligning here agrees with the padding in the file.
			std::size_t offset = 0;
			while (offset + block_header_size <= a_children.size()) {
				if (read_le<std::uint16_t>(a_children, offset) == std::uint16_t{0}) {
					break; // padding after the last block
				}
				std::size_t length = 0;
				const auto block = read_block(a_children.subspan(offset), a_keyStore, length);
				if (!block) {
					a_damaged = true;
					return std::nullopt;
				}
				if (same_key(block->key, a_key)) {
					return block;
				}
				// read_block accepts no length under 6, so the offset grows on each pass and the
				// loop ends. A child of 38 bytes puts the next one 40 bytes further on.
				offset = align_up(offset + length);
			}
			return std::nullopt;
		}
		// Walks one level of the resource tree: the entry with the first id wanted that it holds, or
		// (a_anyAsLast) its first entry; a_damaged is set when its entries overrun the tree.
		[[nodiscard]] std::optional<std::uint32_t> entry_in(std::span<const std::byte> a_root,
		                                                    std::uint32_t a_directory,
		                                                    std::span<const std::uint32_t> a_wanted, bool a_anyAsLast,
		                                                    bool& a_damaged)
		{
			const auto named = read_le<std::uint16_t>(a_root, a_directory + named_entries_field);
			const auto ids = read_le<std::uint16_t>(a_root, a_directory + id_entries_field);
			if (!named || !ids) {
				a_damaged = true;
				return std::nullopt;
			}
			const std::size_t first = a_directory + resource_directory_size;
			const std::size_t total = std::size_t{*named} + *ids;
			// The order of a_wanted is the order of preference: the whole directory is searched
			// for the first id before the second is tried, wherever they stand in the directory.
			for (const auto wanted : a_wanted) {
				// Named entries come before the id entries, so the search by id starts after them:
				// with 2 named and 3 id entries it looks at indexes 2 to 4.
				for (std::size_t i = *named; i < total; ++i) {
					const auto name = read_le<std::uint32_t>(a_root, first + i * resource_entry_size);
					const auto target =
					    read_le<std::uint32_t>(a_root, first + i * resource_entry_size + entry_target_field);
					if (!name || !target) {
						a_damaged = true;
						return std::nullopt;
					}
					if ((*name & named_entry_flag) == 0 && *name == wanted) {
						return *target;
					}
				}
			}
			std::optional<std::uint32_t> any;
			// The fallback takes the first entry of the directory, named or not. An empty
			// directory gives nothing and is not counted as damage.
			if (a_anyAsLast && total > 0) {
				any = read_le<std::uint32_t>(a_root, first + entry_target_field);
				if (!any) {
					a_damaged = true;
				}
			}
			return any;
		}

		// The text under a_key in the US-English string table of a version resource.
		[[nodiscard]] ProductVersionText version_text(std::span<const std::byte> a_resource, std::string_view a_key)
		{
			ProductVersionText result;
			std::u16string keyStore;
			std::size_t length = 0;
			bool damaged = false;
			const auto info = read_block(a_resource, keyStore, length);
			if (!info || !same_key(info->key, "VS_VERSION_INFO")) {
				result.status = VersionStatus::damaged_resource;
				return result;
			}
			const auto strings = find_child(info->children, "StringFileInfo", keyStore, damaged);
			const auto table =
			    strings ? find_child(strings->children, us_english_unicode_table, keyStore, damaged) : std::nullopt;
			const auto value = table ? find_child(table->children, a_key, keyStore, damaged) : std::nullopt;
			if (!value) {
				// The flag tells a key that is simply not there from a search cut off by a block
				// that could not be read.
				result.status = damaged ? VersionStatus::damaged_resource : VersionStatus::no_product_version;
				return result;
			}
			// The system hands over as many characters as the block's value length gives.
			const std::size_t characters =
			    std::min<std::size_t>(value->value_length, value->value.size() / sizeof(char16_t));
			for (std::size_t i = 0; i < characters; ++i) {
				result.text.push_back(
				    static_cast<char16_t>(*read_le<std::uint16_t>(value->value, i * sizeof(char16_t))));
			}
			while (!result.text.empty() && result.text.back() == u'\0') {
				result.text.pop_back();
			}
			result.status = VersionStatus::ok;
			return result;
		}
	} // namespace

	std::optional<PeImage> PeImage::parse(std::span<const std::byte> a_bytes)
	{
		// Running out of memory, here or in the overload called, gives the same absent result as
		// bytes that are no image.
		try {
			return parse(std::make_shared<MemoryBytes>(a_bytes));
		} catch (const std::bad_alloc&) {
			return std::nullopt;
		}
	}

	std::optional<PeImage> PeImage::parse(std::shared_ptr<ImageBytes> a_bytes)
	{
		if (!a_bytes) {
			return std::nullopt;
		}
		// Stays valid after a_bytes is moved into the image below, since the move hands over the
		// pointer and leaves the object where it is.
		auto& file = *a_bytes;
		const auto dos = file.read(0, dos_header_size);
		if (dos.size() < 2 || dos[0] != std::byte{'M'} || dos[1] != std::byte{'Z'}) {
			return std::nullopt;
		}
		const auto newHeader = read_le<std::uint32_t>(dos, dos_new_header_field);
		if (!newHeader) {
			return std::nullopt;
		}
		// The signature and the file header, then the optional header, then the section table.
		const std::uint64_t nt = *newHeader;
		// Kept in 64 bits, so a header offset near 4 GiB from a malformed file does not wrap round
		// to the start of the file.
		const auto ntBytes = file.read(nt, sizeof(std::uint32_t) + file_header_size);
		const auto signature = read_le<std::uint32_t>(ntBytes, 0);
		if (!signature || *signature != pe_signature) {
			return std::nullopt;
		}
		const auto fileHeader = ntBytes.subspan(std::min(ntBytes.size(), sizeof(std::uint32_t)));
		const auto machine = read_le<std::uint16_t>(fileHeader, machine_field);
		const auto sections = read_le<std::uint16_t>(fileHeader, section_count_field);
		const auto optionalSize = read_le<std::uint16_t>(fileHeader, optional_header_size_field);
		if (!machine || !sections || !optionalSize) {
			return std::nullopt;
		}
		const std::uint64_t optionalAt = nt + sizeof(std::uint32_t) + file_header_size;
		const auto optional = file.read(optionalAt, *optionalSize);
		const auto magic = read_le<std::uint16_t>(optional, 0);
		if (!magic || (*magic != pe32_magic && *magic != pe32_plus_magic)) {
			return std::nullopt;
		}

		PeImage image;
		image._bytes = std::move(a_bytes);
		image._dll = (read_le<std::uint16_t>(fileHeader, characteristics_field).value_or(0) & dll_flag) != 0;
		const bool plus = *magic == pe32_plus_magic;
		// Both tests are needed: PE32+ is also the format of ARM64 images, which differ in the
		// machine field alone.
		image._x64 = plus && *machine == amd64_machine;
		if (plus) {
			image._imageBase = read_le<std::uint64_t>(optional, pe32_plus_image_base_field).value_or(0);
		} else {
			image._imageBase = read_le<std::uint32_t>(optional, pe32_image_base_field).value_or(0);
		}
		// Optional header fields that lie past its declared size read as 0 and do not reject the
		// image.
		image._entryPoint = read_le<std::uint32_t>(optional, entry_point_field).value_or(0);
		image._imageSize = read_le<std::uint32_t>(optional, image_size_field).value_or(0);
		image._headersSize = read_le<std::uint32_t>(optional, headers_size_field).value_or(0);
		const std::size_t countField = plus ? pe32_plus_directory_count_field : pe32_directory_count_field;
		const auto directories = read_le<std::uint32_t>(optional, countField).value_or(0);
		// Leaves the address and size as they are when the image declares too few directories: a
		// count of 2 covers indexes 0 and 1, so the resource directory at 2 is skipped. In PE32+
		// that entry would lie at 108 + 4 + 2 * 8 = 128.
		const auto directory = [&](std::uint32_t a_index, std::uint32_t& a_rva, std::uint32_t& a_size) {
			if (directories <= a_index) {
				return;
			}
			const std::size_t entry = countField + sizeof(std::uint32_t) + a_index * directory_entry_size;
			a_rva = read_le<std::uint32_t>(optional, entry).value_or(0);
			a_size = read_le<std::uint32_t>(optional, entry + directory_size_field).value_or(0);
		};
		directory(export_directory_index, image._exportRva, image._exportSize);
		directory(resource_directory_index, image._resourceRva, image._resourceSize);

		// The section table follows the optional header at the size the file declares, not at a
		// size fixed by the format. A table cut short rejects the whole image, as addresses could
		// not be resolved reliably without all its sections.
		const auto table = image._bytes->read(optionalAt + *optionalSize, std::size_t{*sections} * section_header_size);
		for (std::size_t i = 0; i < *sections; ++i) {
			const std::size_t header = i * section_header_size;
			const auto virtualSize = read_le<std::uint32_t>(table, header + section_virtual_size_field);
			const auto virtualAddress = read_le<std::uint32_t>(table, header + section_virtual_address_field);
			const auto rawSize = read_le<std::uint32_t>(table, header + section_raw_size_field);
			const auto rawPointer = read_le<std::uint32_t>(table, header + section_raw_pointer_field);
			const auto characteristics = read_le<std::uint32_t>(table, header + section_characteristics_field);
			if (!virtualSize || !virtualAddress || !rawSize || !rawPointer || !characteristics) {
				return std::nullopt;
			}
			std::string name;
			// A name of exactly 8 letters has no terminator, so the count ends the loop too. The
			// indexing stays in bounds because the last field of this header was read above.
			for (std::size_t c = 0; c < section_name_size; ++c) {
				const auto letter = std::to_integer<char>(table[header + c]);
				if (letter == '\0') {
					break;
				}
				name.push_back(letter);
			}
			image._sections.push_back(
			    {std::move(name), *virtualAddress, *virtualSize, *rawSize, *rawPointer, *characteristics});
		}
		return image;
	}

	// The file offset just past the section data that reaches furthest, whatever the order of the
	// table; 0 when no section has a raw pointer. Sections at 0x400 with 0x200 bytes and at 0x600
	// with 0x400 give 0xA00. The sum is made in 64 bits so it cannot wrap.
	std::uint64_t PeImage::sections_end() const noexcept
	{
		std::uint64_t end = 0;
		for (const auto& section : _sections) {
			if (section.raw_pointer != 0) {
				end = std::max(end, std::uint64_t{section.raw_pointer} + section.raw_size);
			}
		}
		return end;
	}

	// The first match in table order, or null. The pointer leads into this image's own section
	// list and must not outlive it.
	const PeSection* PeImage::section_at(std::uint64_t a_rva) const noexcept
	{
		for (const auto& section : _sections) {
			if (section.holds_rva(a_rva)) {
				return &section;
			}
		}
		return nullptr;
	}

	// Finds the section whose file data covers the address and reads from there. The result may be
	// shorter than a_count, so callers check its size or read it with read_le. With a section at
	// address 0x1000, raw pointer 0x400 and raw size 0x200, address 0x1010 is file offset 0x410,
	// and a request for 0x300 bytes is cut to 0x1F0.
	std::optional<std::span<const std::byte>> PeImage::at_rva(std::uint64_t a_rva, std::size_t a_count) const
	{
		for (const auto& section : _sections) {
			if (a_rva < section.virtual_address || !section.has_file_data()) {
				continue;
			}
			const auto into = a_rva - section.virtual_address;
			// Memory past the raw data has no bytes in the file, so an address there is not
			// answered from this section.
			if (into >= section.raw_size || into >= std::max(section.virtual_size, section.raw_size)) {
				continue;
			}
			const std::uint64_t start = std::uint64_t{section.raw_pointer} + into;
			if (start >= file_size()) {
				continue;
			}
			const auto count = std::min<std::uint64_t>(a_count, section.raw_size - into);
			return _bytes->read(start, static_cast<std::size_t>(count));
		}
		return std::nullopt;
	}

	std::optional<std::string> PeImage::c_string_at_rva(std::uint64_t a_rva, std::size_t a_limit) const
	{
		// One byte more than the limit, so that the terminator of a text of exactly a_limit
		// letters is seen. With a limit of 3, "abc" is returned and "abcd" is absent, not cut
		// short.
		const auto bytes = at_rva(a_rva, a_limit + 1);
		if (!bytes) {
			return std::nullopt;
		}
		std::string text;
		for (const auto b : *bytes) {
			if (b == std::byte{0}) {
				return text;
			}
			if (text.size() == a_limit) {
				break;
			}
			text.push_back(static_cast<char>(b));
		}
		return std::nullopt;
	}

	std::optional<std::uint64_t> PeImage::u64_at_rva(std::uint64_t a_rva) const
	{
		const auto bytes = at_rva(a_rva, sizeof(std::uint64_t));
		return bytes ? read_le<std::uint64_t>(*bytes, 0) : std::nullopt;
	}

	// Searches the name table from its start, without relying on its order. The name's index picks
	// an entry in the ordinal table, and that entry is an index into the function table as it
	// stands, without the ordinal base added.
	std::optional<std::uint32_t> PeImage::export_rva(std::string_view a_name) const
	{
		if (_exportRva == 0 || _exportSize < export_directory_size) {
			return std::nullopt;
		}
		const auto directory = at_rva(_exportRva, export_directory_size);
		if (!directory) {
			return std::nullopt;
		}
		const auto functions = read_le<std::uint32_t>(*directory, export_function_count_field);
		const auto names = read_le<std::uint32_t>(*directory, export_name_count_field);
		const auto functionTable = read_le<std::uint32_t>(*directory, export_functions_field);
		const auto nameTable = read_le<std::uint32_t>(*directory, export_names_field);
		const auto ordinalTable = read_le<std::uint32_t>(*directory, export_ordinals_field);
		if (!functions || !names || !functionTable || !nameTable || !ordinalTable) {
			return std::nullopt;
		}
		const auto count = std::min<std::uint32_t>(*names, exports_looked_at);
		for (std::uint32_t i = 0; i < count; ++i) {
			const auto nameRva =
			    at_rva(std::uint64_t{*nameTable} + std::uint64_t{i} * sizeof(std::uint32_t), sizeof(std::uint32_t));
			const auto nameAt = nameRva ? read_le<std::uint32_t>(*nameRva, 0) : std::nullopt;
			if (!nameAt) {
				return std::nullopt;
			}
			// Limiting the text to the wanted length makes a longer name come back absent, which
			// compares unequal, so a name that merely begins with a_name does not match.
			if (c_string_at_rva(*nameAt, a_name.size()) != a_name) {
				continue;
			}
			const auto ordinalAt =
			    at_rva(std::uint64_t{*ordinalTable} + std::uint64_t{i} * sizeof(std::uint16_t), sizeof(std::uint16_t));
			const auto ordinal = ordinalAt ? read_le<std::uint16_t>(*ordinalAt, 0) : std::nullopt;
			// The name was found, so a bad ordinal ends the search instead of going on to another
			// entry.
			if (!ordinal || *ordinal >= *functions) {
				return std::nullopt;
			}
			const auto functionAt = at_rva(
			    std::uint64_t{*functionTable} + std::uint64_t{*ordinal} * sizeof(std::uint32_t), sizeof(std::uint32_t));
			const auto function = functionAt ? read_le<std::uint32_t>(*functionAt, 0) : std::nullopt;
			// An address inside the export table is a forwarder's text, naming another library's export.
			if (!function || *function == 0 || (*function >= _exportRva && *function - _exportRva < _exportSize)) {
				return std::nullopt;
			}
			return *function;
		}
		return std::nullopt;
	}

	ProductVersionText PeImage::product_version() const
	{
		return version_string("ProductVersion");
	}

	std::optional<std::span<const std::byte>> PeImage::version_resource(VersionStatus& a_status) const
	{
		// Damaged is the status from the start, so the plain returns below report damage; the
		// other outcomes set their own status.
		a_status = VersionStatus::damaged_resource;
		if (_resourceRva == 0 || _resourceSize == 0) {
			a_status = VersionStatus::no_version_resource;
			return std::nullopt;
		}
		const auto tree = at_rva(_resourceRva, std::min(_resourceSize, resource_tree_limit));
		if (!tree) {
			return std::nullopt;
		}
		const auto root = *tree;
		const std::array type{version_resource_type};
		const std::array name{version_resource_name};
		const std::array languages{neutral_language, us_english};
		// These spans look into the three arrays above, which therefore have to be named locals
		// that outlive the loop. Neutral is preferred to US English, and at the last level any
		// language will do.
		const std::array<std::span<const std::uint32_t>, resource_levels> wanted{type, name, languages};
		std::uint32_t directory = 0;
		for (std::size_t level = 0; level < resource_levels; ++level) {
			bool damaged = false;
			const bool last = level + 1 == resource_levels;
			const auto target = entry_in(root, directory, wanted[level], last, damaged);
			if (!target) {
				a_status = damaged ? VersionStatus::damaged_resource : VersionStatus::no_version_resource;
				return std::nullopt;
			}
			// The first two levels must lead to a subdirectory and the last to a data entry; a
			// target of the wrong kind counts as damage. The fixed number of levels also ends a
			// tree that points back to itself.
			if (((*target & subdirectory_flag) != 0) == last) {
				return std::nullopt;
			}
			directory = *target & ~subdirectory_flag;
		}
		// Offsets in the tree count from its root, but the data entry gives an address in the
		// image, so it goes through at_rva again.
		const auto dataRva = read_le<std::uint32_t>(root, directory);
		const auto dataSize = read_le<std::uint32_t>(root, directory + data_size_field);
		const auto data = dataRva && dataSize ? at_rva(*dataRva, *dataSize) : std::nullopt;
		// at_rva may return less than was asked for, and a version resource cut short is refused
		// as a whole.
		if (!dataSize || !data || data->size() < *dataSize) {
			return std::nullopt;
		}
		a_status = VersionStatus::ok;
		return data->first(*dataSize);
	}

	ProductVersionText PeImage::version_string(std::string_view a_key) const
	{
		ProductVersionText result;
		// Fills in the status, so when there is no resource the result already carries the reason,
		// with empty text.
		const auto resource = version_resource(result.status);
		if (!resource) {
			return result;
		}
		return version_text(*resource, a_key);
	}
} // namespace tcmwd::check
