/*
 * Builds Windows executables in memory, field by field, as byte vectors. write_pe does the
 * assembly: it makes the resource section from nested version blocks, adds the optional data
 * section and the caller's sections, then writes the headers and appends the section data in the
 * order of the section table. The other public functions work through PeOptions: add_game_code
 * adds sections and then patches them with put_bytes, and write_plugin_dll fills in exports and
 * version data before it calls write_pe. Addresses in the options are relative to image_base.
 */
#include "PeWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Hooks/Patches.h"

namespace tcmwd::check::test
{
	namespace
	{
		constexpr std::uint32_t file_alignment = 0x200;
		constexpr std::uint32_t section_alignment = 0x1000;
		constexpr std::uint32_t headers_size = 0x400;
		// The first page after the headers. Every image has the resource section here, so other
		// sections need addresses beyond its end.
		constexpr std::uint32_t resource_rva = 0x1000;
		constexpr std::uint32_t new_header = 0x40;
		constexpr std::uint32_t directory_count = 16;

		// A growing buffer that writes numbers in little-endian order, either at its end or at a
		// chosen offset.
		class Bytes
		{
		public:
			std::vector<std::byte> data;

			void u8(std::uint8_t v) { data.push_back(static_cast<std::byte>(v)); }
			void u16(std::uint16_t v) { put(v, 2); }
			void u32(std::uint32_t v) { put(v, 4); }
			void u64(std::uint64_t v) { put(v, 8); }
			// Widens each byte to one UTF-16 unit, which is right for ASCII but not for longer
			// UTF-8 characters. The closing NUL is written too.
			void text16(const std::string& a_text)
			{
				for (const char c : a_text) {
					u16(static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
				}
				u16(0);
			}
			void align(std::size_t a_to)
			{
				while (data.size() % a_to != 0) {
					u8(0);
				}
			}
			// Overwrites in place and fills any gap with zeros, so header fields can be written in
			// any order and those left out read as 0. Writing 4 bytes at 0x3C into a 2-byte buffer
			// grows it to 0x40.
			void at(std::size_t a_offset, std::uint64_t a_value, std::size_t a_width)
			{
				if (data.size() < a_offset + a_width) {
					data.resize(a_offset + a_width);
				}
				for (std::size_t i = 0; i < a_width; ++i) {
					data[a_offset + i] = static_cast<std::byte>((a_value >> (8 * i)) & 0xFF);
				}
			}
			void append(const std::vector<std::byte>& a_more) { data.insert(data.end(), a_more.begin(), a_more.end()); }

		private:
			void put(std::uint64_t a_value, std::size_t a_width)
			{
				for (std::size_t i = 0; i < a_width; ++i) {
					u8(static_cast<std::uint8_t>((a_value >> (8 * i)) & 0xFF));
				}
			}
		};

		// One version block: length, value length, type, key, value, children, each part 4-aligned.
		std::vector<std::byte> block(const std::string& a_key, const std::vector<std::byte>& a_value,
		                             std::uint16_t a_valueLength, std::uint16_t a_type,
		                             const std::vector<std::vector<std::byte>>& a_children = {})
		{
			Bytes b;
			// Room for the block's length, which is known only at the end.
			b.u16(0);
			b.u16(a_valueLength);
			b.u16(a_type);
			b.text16(a_key);
			// The key "Translation" ends at 6 + 24 = 30 bytes, so its value starts at 32.
			b.align(4);
			b.append(a_value);
			for (const auto& child : a_children) {
				// Padding between children belongs to the parent: a child's own length leaves it
				// out, and a reader must round up to find the next one.
				b.align(4);
				b.append(child);
			}
			// The length covers header, key, value and children. It has 16 bits, so a block must
			// stay below 64 KiB.
			b.at(0, b.data.size(), 2);
			return b.data;
		}

		std::vector<std::byte> string_value(const std::string& a_key, const std::string& a_text)
		{
			Bytes value;
			value.text16(a_text);
			return block(a_key, value.data, static_cast<std::uint16_t>(a_text.size() + 1), 1);
		}

		std::vector<std::byte> version_info(const PeOptions& a_options)
		{
			constexpr std::uint32_t fixed_signature = 0xFEEF04BD;
			constexpr std::uint32_t fixed_layout = 0x10000;
			constexpr std::uint32_t nines = 0x00090009;
			Bytes fixed;
			fixed.u32(fixed_signature);
			fixed.u32(fixed_layout);
			for (int i = 0; i < 4; ++i) {
				fixed.u32(nines); // file and product version, both halves
			}
			// Flags, system, file type and date stay 0. With these the block has 13 fields of 4
			// bytes, the 52 bytes of VS_FIXEDFILEINFO.
			for (int i = 0; i < 7; ++i) {
				fixed.u32(0);
			}

			std::vector<std::vector<std::byte>> strings{string_value("CompanyName", "test bed"),
			                                            string_value("FileVersion", a_options.file_version)};
			if (a_options.product_version) {
				strings.push_back(string_value("ProductVersion", *a_options.product_version));
			}
			if (a_options.internal_name) {
				strings.push_back(string_value("InternalName", *a_options.internal_name));
			}
			const auto table = block(a_options.string_table, {}, 0, 1, strings);
			const auto stringInfo = block("StringFileInfo", {}, 0, 1, {table});
			Bytes translation;
			// Language and code page (1200 is UTF-16). They stay the same when the options choose
			// another language or string table key, so the two can be made to disagree.
			translation.u16(0x409);
			translation.u16(1200);
			const auto var = block("VarFileInfo", {}, 0, 1, {block("Translation", translation.data, 4, 0)});
			return block("VS_VERSION_INFO", fixed.data, static_cast<std::uint16_t>(fixed.data.size()), 0,
			             {stringInfo, var});
		}

		std::vector<std::byte> resource_section(const PeOptions& a_options)
		{
			// Set in an entry's target when it leads to another directory rather than to a data
			// entry.
			constexpr std::uint32_t subdirectory = 0x80000000;
			// Each directory takes 16 bytes and one entry of 8, hence 0x18, 0x30 and 0x48; the
			// data entry's 16 bytes then put the data at 0x58. A change to the layout must change
			// all four.
			constexpr std::uint32_t name_directory = 0x18;
			constexpr std::uint32_t language_directory = 0x30;
			constexpr std::uint32_t data_entry = 0x48;
			constexpr std::uint32_t resource_data = 0x58;
			const auto info = version_info(a_options);

			Bytes b;
			const auto directory = [&](std::uint32_t a_id, std::uint32_t a_target) {
				b.u32(0);
				b.u32(0);
				b.u16(0);
				b.u16(0);
				b.u16(0); // named entries
				b.u16(1); // id entries
				b.u32(a_id);
				b.u32(a_target);
			};
			// Three levels, as Windows looks a resource up: type, then name, then language.
			directory(a_options.resource_type, subdirectory | name_directory);
			directory(a_options.resource_name, subdirectory | language_directory);
			directory(a_options.language, data_entry);
			// Unlike the directory targets, which count from the section's start, this is an
			// address relative to the image: 0x1000 + 0x58 = 0x1058.
			b.u32(resource_rva + resource_data);
			b.u32(a_options.data_size.value_or(static_cast<std::uint32_t>(info.size())));
			b.u32(0);
			b.u32(0);
			b.append(info);
			b.align(file_alignment);
			return b.data;
		}

		struct SectionData
		{
			std::string name;
			std::uint32_t rva;
			std::vector<std::byte> bytes;
			std::uint32_t characteristics{PeOptions::read_only_data};
			std::uint32_t virtual_size{0};
			bool file_data{true};
			std::uint32_t raw_size_only{0}; // the raw size the header gives a section without file data
		};
	} // namespace

	std::vector<std::byte> write_pe(const PeOptions& a_options)
	{
		std::vector<SectionData> sections{{".rsrc", resource_rva, resource_section(a_options)}};
		if (a_options.text_pointer) {
			const auto& [rva, text] = *a_options.text_pointer;
			// Sections start on a page, so the pointer keeps its address through its offset inside
			// the section. For 0x2010 the section starts at 0x2000, the pointer lies at offset
			// 0x10, the text follows at 0x18, and the pointer holds 0x140002018.
			const std::uint32_t start = rva & ~(section_alignment - 1);
			Bytes data;
			const auto into = rva - start;
			const auto textAt = into + 8;
			data.at(into, image_base + start + textAt, 8);
			for (std::size_t i = 0; i < text.size(); ++i) {
				data.at(textAt + i, static_cast<unsigned char>(text[i]), 1);
			}
			data.at(textAt + text.size(), 0, 1);
			data.align(file_alignment);
			sections.push_back({".data", start, data.data, PeOptions::writable_data});
		}
		for (const auto& extra : a_options.sections) {
			// A copy is padded, because the unpadded size is still needed below: 0x40 bytes take
			// 0x200 in the file but give a virtual size of 0x40.
			auto bytes = extra.bytes;
			Bytes aligned;
			aligned.data = std::move(bytes);
			aligned.align(file_alignment);
			sections.push_back(
			    {extra.name, extra.rva, extra.file_data ? std::move(aligned.data) : std::vector<std::byte>{},
			     extra.characteristics,
			     extra.virtual_size != 0 ? extra.virtual_size : static_cast<std::uint32_t>(extra.bytes.size()),
			     extra.file_data,
			     !extra.file_data && extra.raw_size_without_data ? static_cast<std::uint32_t>(extra.bytes.size()) : 0});
		}

		const bool plus = a_options.pe32_plus;
		// 240 bytes for PE32+ and 224 for PE32, the 16 directories included. The section table
		// starts right after them.
		const std::uint16_t optionalSize = plus ? 112 + directory_count * 8 : 96 + directory_count * 8;
		Bytes b;
		b.u8('M');
		b.u8('Z');
		b.at(0x3C, new_header, 4);
		b.at(new_header, 0x00004550, 4);
		const std::size_t file = new_header + 4;
		b.at(file + 0, a_options.machine.value_or(plus ? 0x8664 : 0x14C), 2);
		b.at(file + 2, sections.size(), 2);
		b.at(file + 16, optionalSize, 2);
		constexpr unsigned dll_flag = 0x2000;
		// 0x22 marks an executable image that can handle large addresses.
		b.at(file + 18, 0x22 | (a_options.dll ? dll_flag : 0), 2);
		const std::size_t optional = file + 20;
		b.at(optional, plus ? 0x20B : 0x10B, 2);
		if (plus) {
			b.at(optional + 24, image_base, 8);
		} else {
			// PE32 has only 32 bits for the base, so 0x140000000 is stored as 0x40000000.
			b.at(optional + 28, image_base & 0xFFFFFFFF, 4);
		}
		b.at(optional + 16, a_options.entry_point.value_or(0), 4);
		b.at(optional + 32, section_alignment, 4);
		b.at(optional + 36, file_alignment, 4);
		b.at(optional + 60, headers_size, 4);
		// The directory count stands directly before the directory array. Exports are entry 0 and
		// resources entry 2, hence the 2 * 8 below.
		const std::size_t countField = plus ? 108 : 92;
		b.at(optional + countField, directory_count, 4);
		if (a_options.export_directory) {
			const std::size_t entry = optional + countField + 4;
			b.at(entry, a_options.export_directory->first, 4);
			b.at(entry + 4, a_options.export_directory->second, 4);
		}
		if (a_options.resource_directory) {
			const std::size_t entry = optional + countField + 4 + 2 * 8;
			b.at(entry, resource_rva, 4);
			b.at(entry + 4, sections.front().bytes.size(), 4);
		}

		std::size_t header = optional + optionalSize;
		// File position of the next section's data. It starts behind the headers and grows by each
		// section's padded size, so it stays a multiple of the file alignment.
		std::uint32_t raw = headers_size;
		std::uint32_t imageEnd = 0;
		for (const auto& section : sections) {
			// The name field has 8 bytes; a longer name is cut, and one of exactly 8 has no NUL.
			for (std::size_t i = 0; i < section.name.size() && i < 8; ++i) {
				b.at(header + i, static_cast<unsigned char>(section.name[i]), 1);
			}
			const auto size = static_cast<std::uint32_t>(section.bytes.size());
			const auto virtualSize = section.virtual_size != 0 ? section.virtual_size : size;
			b.at(header + 8, virtualSize, 4);
			b.at(header + 12, section.rva, 4);
			b.at(header + 16, section.file_data ? size : section.raw_size_only, 4);
			b.at(header + 20, section.file_data ? raw : 0, 4);
			b.at(header + 36, section.characteristics, 4);
			raw += size;
			imageEnd = std::max(imageEnd, section.rva + virtualSize);
			header += 40;
		}
		// The image size must be a whole number of pages: a last section ending at 0xA040 gives
		// 0xB000.
		b.at(optional + 56, (imageEnd + section_alignment - 1) & ~(section_alignment - 1), 4);
		// Pads the headers to the position where the first section's data was promised. It would
		// also cut them: 0x400 bytes have room for 17 section headers.
		b.data.resize(headers_size);
		// Must keep the order of the loop above, or the file positions in the headers would lead
		// to another section's data.
		for (const auto& section : sections) {
			b.append(section.bytes);
		}
		return b.data;
	}

	// Adds its two sections before it patches them, since put_bytes only finds bytes inside a
	// section already in the options.
	void add_game_code(PeOptions& a_options, const GamePlaces& a_places)
	{
		constexpr std::uint32_t page = section_alignment;
		const auto rva = [](std::uintptr_t a_offset) { return static_cast<std::uint32_t>(a_offset); };
		std::vector<std::uint32_t> functions;
		std::vector<std::uint32_t> sites;
		for (const auto& patch : Hooks::kPatches) {
			if (patch.kind == Hooks::PatchKind::call) {
				functions.push_back(rva(a_places[patch].location));
				sites.push_back(rva(a_places[patch].address()));
			}
		}
		const auto& table = a_places[Hooks::kActivatePatch];
		// Covers whole pages from the lowest patched function to the end of the last call. The 5
		// is the call's length: one at 0xFFE runs to 0x1003, so the end becomes 0x2000 and not
		// 0x1000.
		const auto start = *std::min_element(functions.begin(), functions.end()) & ~(page - 1);
		const auto end = (*std::max_element(sites.begin(), sites.end()) + 5 + page - 1) & ~(page - 1);
		const auto tableStart = rva(table.location) & ~(page - 1);
		const auto tableEnd = (rva(table.address()) + Hooks::kTableEntrySize + page - 1) & ~(page - 1);
		// The ends are exclusive, so ranges that only touch are accepted; ranges that share a page
		// would give two sections the same addresses.
		if (tableStart < end && start < tableEnd) {
			throw std::invalid_argument("the class table lies among the functions");
		}

		// Filled with 0xCC, the breakpoint instruction, wherever no patch site is written below.
		PeOptions::Section code{".text", start, std::vector<std::byte>(end - start, std::byte{0xCC})};
		code.characteristics = PeOptions::code_section;
		PeOptions::Section data{".rdata", tableStart, std::vector<std::byte>(tableEnd - tableStart)};
		data.characteristics = PeOptions::read_only_data;
		a_options.sections.push_back(std::move(code));
		a_options.sections.push_back(std::move(data));
		a_options.entry_point = start;
		for (const auto site : sites) {
			put_bytes(a_options, site, {0xE8, 0x00, 0x00, 0x00, 0x00});
		}
		// The five bytes that become no-operations: code of the game's own, ahead of call A.
		put_bytes(a_options, rva(a_places[Hooks::kNopPatch].address()), {0x48, 0x8B, 0x4C, 0x24, 0x30});
		// A table entry holds an absolute address, so the base is added to the start of the
		// function that contains call A. It is then stored lowest byte first.
		const auto activate = image_base + a_places[Hooks::kCallAPatch].location;
		std::vector<std::uint8_t> entry;
		for (std::size_t i = 0; i < Hooks::kTableEntrySize; ++i) {
			entry.push_back(static_cast<std::uint8_t>(activate >> (8 * i)));
		}
		put_bytes(a_options, rva(table.address()), entry);
	}

	std::vector<std::byte> write_plugin_dll(const PluginDll& a_dll)
	{
		constexpr std::uint32_t export_rva = 0x8000;
		constexpr std::uint32_t data_rva = 0x9000;
		constexpr std::uint32_t code_rva = 0xA000;
		constexpr std::size_t version_data_size = 0x350;
		constexpr std::size_t name_field = 0x8;
		constexpr std::size_t version_field = 0x4;

		PeOptions options;
		options.pe32_plus = a_dll.pe32_plus;
		options.dll = a_dll.dll;
		options.machine = a_dll.machine;
		options.product_version = a_dll.product_version.value_or(a_dll.version);
		options.internal_name = a_dll.name;

		// The version data: its record version, the packed version, the name.
		unsigned parts[4]{};
		// Parts the text lacks stay 0: "1.2" is read as 1, 2, 0, 0.
		std::sscanf(a_dll.version.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
		Bytes data;
		data.at(0, 1, 4);
		data.at(version_field,
		        (parts[0] << 24) | ((parts[1] & 0xFF) << 16) | ((parts[2] & 0xFFF) << 4) | (parts[3] & 0xF), 4);
		for (std::size_t i = 0; i < a_dll.name.size(); ++i) {
			data.at(name_field + i, static_cast<unsigned char>(a_dll.name[i]), 1);
		}
		data.data.resize(version_data_size);

		// The export directory, then its three tables, then the names (sorted, as a linker writes them).
		auto names = a_dll.exports;
		// Lookups by name use a binary search over this table, so an unsorted one could miss names
		// that are there.
		std::sort(names.begin(), names.end());
		const auto count = static_cast<std::uint32_t>(names.size());
		// The directory itself takes 40 bytes. With three exports the functions start at 0x8028,
		// the names at 0x8034, the ordinals at 0x8040 and the text at 0x8046.
		const std::uint32_t functions = export_rva + 40;
		const std::uint32_t nameTable = functions + 4 * count;
		const std::uint32_t ordinals = nameTable + 4 * count;
		std::uint32_t text = ordinals + 2 * count;
		Bytes exports;
		// The number of functions, then the number of names. They are equal because each function
		// is exported by name, and ordinal i simply leads to function i.
		exports.at(20, count, 4);
		exports.at(24, count, 4);
		exports.at(28, functions, 4);
		exports.at(32, nameTable, 4);
		exports.at(36, ordinals, 4);
		for (std::uint32_t i = 0; i < count; ++i) {
			const bool isData = names[i] == "SKSEPlugin_Version";
			// SKSEPlugin_Version is data and leads to the version record. The others lead into the
			// code section, 0x10 apart by sorted index; its 0x40 bytes cover indices 0 to 3. By
			// default Load gets 0xA000 and Query 0xA010.
			exports.at(functions - export_rva + 4 * i, isData ? data_rva : code_rva + 0x10 * i, 4);
			exports.at(nameTable - export_rva + 4 * i, text, 4);
			exports.at(ordinals - export_rva + 2 * i, i, 2);
			for (std::size_t c = 0; c < names[i].size(); ++c) {
				exports.at(text - export_rva + c, static_cast<unsigned char>(names[i][c]), 1);
			}
			exports.at(text - export_rva + names[i].size(), 0, 1);
			text += static_cast<std::uint32_t>(names[i].size() + 1);
		}
		// The size takes in the tables and the names, which all lie inside the directory's range.
		options.export_directory = {export_rva, static_cast<std::uint32_t>(exports.data.size())};
		options.sections.push_back({".edata", export_rva, exports.data, 0, PeOptions::read_only_data});
		options.sections.push_back({".rdata", data_rva, data.data, 0, PeOptions::read_only_data});
		options.sections.push_back({".text", code_rva, std::vector<std::byte>(0x40, std::byte{0xC3})});
		auto bytes = write_pe(options);
		if (a_dll.version_data_cut) {
			// The sections lie in the file in their order: the version data follows the exports.
			const auto end = std::search(bytes.begin(), bytes.end(), data.data.begin(), data.data.begin() + 16);
			bytes.resize(static_cast<std::size_t>(end - bytes.begin()) + version_data_size / 2);
		}
		return bytes;
	}

	void put_bytes(PeOptions& a_options, std::uint32_t a_rva, const std::vector<std::uint8_t>& a_bytes)
	{
		for (auto& section : a_options.sections) {
			// The whole range must lie in one section's file data; bytes that cross its end are
			// refused, and nothing is then written.
			if (a_rva >= section.rva && a_rva + a_bytes.size() <= section.rva + section.bytes.size()) {
				for (std::size_t i = 0; i < a_bytes.size(); ++i) {
					section.bytes[a_rva - section.rva + i] = static_cast<std::byte>(a_bytes[i]);
				}
				return;
			}
		}
		throw std::invalid_argument("no section holds the bytes");
	}
} // namespace tcmwd::check::test
