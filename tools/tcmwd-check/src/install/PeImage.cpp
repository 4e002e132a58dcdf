#include "install/PeImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "tcmwd/LittleEndian.h"

namespace tcmwd::check
{
	namespace
	{
		// Header layout of a Windows image.
		constexpr std::size_t dos_new_header_field = 0x3C;
		constexpr std::size_t file_header_size = 20;
		constexpr std::size_t section_count_field = 2;
		constexpr std::size_t optional_header_size_field = 16;
		constexpr std::size_t characteristics_field = 18;
		constexpr std::uint16_t dll_flag = 0x2000;
		constexpr std::size_t section_header_size = 40;
		constexpr std::size_t section_name_size = 8;
		constexpr std::size_t entry_point_field = 16;
		constexpr std::size_t image_size_field = 56;
		constexpr std::size_t headers_size_field = 60;
		constexpr std::uint16_t pe32_magic = 0x10B;
		constexpr std::uint16_t pe32_plus_magic = 0x20B;
		constexpr std::size_t pe32_image_base_field = 28;
		constexpr std::size_t pe32_plus_image_base_field = 24;
		constexpr std::size_t pe32_directory_count_field = 92;
		constexpr std::size_t pe32_plus_directory_count_field = 108;
		constexpr std::size_t directory_entry_size = 8;
		constexpr std::uint32_t resource_directory_index = 2;

		// The resource tree.
		constexpr std::size_t resource_directory_size = 16;
		constexpr std::size_t resource_entry_size = 8;
		constexpr std::size_t resource_data_entry_size = 16;
		constexpr std::uint32_t subdirectory_flag = 0x80000000;
		constexpr std::uint32_t named_entry_flag = 0x80000000;
		constexpr std::uint32_t version_resource_type = 16;
		constexpr std::uint32_t version_resource_name = 1;
		constexpr std::uint32_t neutral_language = 0;
		constexpr std::uint32_t us_english = 0x409;
		// A tree deeper than its three levels, or looping back on itself, is not followed.
		constexpr std::size_t resource_levels = 3;

		// Version blocks: length, value length, type, then the key.
		constexpr std::size_t block_header_size = 6;
		constexpr std::size_t block_alignment = 4;

		[[nodiscard]] constexpr std::size_t align_up(std::size_t a_offset) noexcept
		{
			return (a_offset + block_alignment - 1) & ~(block_alignment - 1);
		}

		// ASCII letters compared without case, as the system compares keys.
		[[nodiscard]] bool same_key(std::u16string_view a_key, std::string_view a_wanted) noexcept
		{
			const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
			return a_key.size() == a_wanted.size() &&
			       std::equal(a_key.begin(), a_key.end(), a_wanted.begin(), [&](char16_t k, char w) {
				       return fold(k) == fold(static_cast<char16_t>(static_cast<unsigned char>(w)));
			       });
		}

		// One block of a version resource.
		struct Block
		{
			std::u16string_view key;
			std::uint16_t value_length{0};
			std::span<const std::byte> value;    // from the value's start to the block's end
			std::span<const std::byte> children; // from the first child to the block's end
		};

		[[nodiscard]] std::optional<Block> read_block(std::span<const std::byte> a_bytes, std::u16string& a_keyStore,
		                                              std::size_t& a_length)
		{
			const auto length = read_le<std::uint16_t>(a_bytes, 0);
			const auto valueLength = read_le<std::uint16_t>(a_bytes, 2);
			const auto type = read_le<std::uint16_t>(a_bytes, 4);
			if (!length || !valueLength || !type || *length < block_header_size || *length > a_bytes.size()) {
				return std::nullopt;
			}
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
			const auto valueAt = std::min(align_up(offset), block.size());
			// Text values count characters, binary ones bytes.
			const std::size_t valueBytes = *type == 1 ? std::size_t{*valueLength} * sizeof(char16_t) : *valueLength;
			const auto childrenAt = std::min(align_up(valueAt + valueBytes), block.size());
			a_length = *length;
			return Block{a_keyStore, *valueLength, block.subspan(valueAt), block.subspan(childrenAt)};
		}

		// The first child block with the key, or absent; a_damaged is set when the blocks overrun.
		[[nodiscard]] std::optional<Block> find_child(std::span<const std::byte> a_children, std::string_view a_key,
		                                              std::u16string& a_keyStore, bool& a_damaged)
		{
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
				offset = align_up(offset + length);
			}
			return std::nullopt;
		}
	} // namespace

	std::optional<PeImage> PeImage::parse(std::span<const std::byte> a_bytes)
	{
		if (a_bytes.size() < 2 || a_bytes[0] != std::byte{'M'} || a_bytes[1] != std::byte{'Z'}) {
			return std::nullopt;
		}
		const auto newHeader = read_le<std::uint32_t>(a_bytes, dos_new_header_field);
		if (!newHeader) {
			return std::nullopt;
		}
		const std::size_t nt = *newHeader;
		const auto signature = read_le<std::uint32_t>(a_bytes, nt);
		constexpr std::uint32_t pe_signature = 0x00004550; // "PE\0\0"
		if (!signature || *signature != pe_signature) {
			return std::nullopt;
		}
		const std::size_t fileHeader = nt + sizeof(std::uint32_t);
		const auto sections = read_le<std::uint16_t>(a_bytes, fileHeader + section_count_field);
		const auto optionalSize = read_le<std::uint16_t>(a_bytes, fileHeader + optional_header_size_field);
		const std::size_t optional = fileHeader + file_header_size;
		const auto magic = read_le<std::uint16_t>(a_bytes, optional);
		if (!sections || !optionalSize || !magic || (*magic != pe32_magic && *magic != pe32_plus_magic)) {
			return std::nullopt;
		}

		PeImage image;
		image._bytes = a_bytes;
		image._dll = (read_le<std::uint16_t>(a_bytes, fileHeader + characteristics_field).value_or(0) & dll_flag) != 0;
		const bool plus = *magic == pe32_plus_magic;
		if (plus) {
			const auto base = read_le<std::uint64_t>(a_bytes, optional + pe32_plus_image_base_field);
			image._imageBase = base.value_or(0);
		} else {
			const auto base = read_le<std::uint32_t>(a_bytes, optional + pe32_image_base_field);
			image._imageBase = base.value_or(0);
		}
		image._entryPoint = read_le<std::uint32_t>(a_bytes, optional + entry_point_field).value_or(0);
		image._imageSize = read_le<std::uint32_t>(a_bytes, optional + image_size_field).value_or(0);
		image._headersSize = read_le<std::uint32_t>(a_bytes, optional + headers_size_field).value_or(0);
		const std::size_t countField = plus ? pe32_plus_directory_count_field : pe32_directory_count_field;
		const auto directories = read_le<std::uint32_t>(a_bytes, optional + countField);
		if (directories && *directories > resource_directory_index) {
			const std::size_t entry =
			    optional + countField + sizeof(std::uint32_t) + resource_directory_index * directory_entry_size;
			if (entry + directory_entry_size <= optional + *optionalSize) {
				image._resourceRva = read_le<std::uint32_t>(a_bytes, entry).value_or(0);
				image._resourceSize = read_le<std::uint32_t>(a_bytes, entry + 4).value_or(0);
			}
		}

		const std::size_t table = optional + *optionalSize;
		for (std::size_t i = 0; i < *sections; ++i) {
			const std::size_t header = table + i * section_header_size;
			const auto virtualSize = read_le<std::uint32_t>(a_bytes, header + 8);
			const auto virtualAddress = read_le<std::uint32_t>(a_bytes, header + 12);
			const auto rawSize = read_le<std::uint32_t>(a_bytes, header + 16);
			const auto rawPointer = read_le<std::uint32_t>(a_bytes, header + 20);
			const auto characteristics = read_le<std::uint32_t>(a_bytes, header + 36);
			if (!virtualSize || !virtualAddress || !rawSize || !rawPointer || !characteristics) {
				return std::nullopt;
			}
			std::string name;
			for (std::size_t c = 0; c < section_name_size; ++c) {
				const auto letter = std::to_integer<char>(a_bytes[header + c]);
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

	const PeSection* PeImage::section_at(std::uint64_t a_rva) const noexcept
	{
		for (const auto& section : _sections) {
			if (section.holds_rva(a_rva)) {
				return &section;
			}
		}
		return nullptr;
	}

	std::optional<std::span<const std::byte>> PeImage::at_rva(std::uint64_t a_rva) const noexcept
	{
		for (const auto& section : _sections) {
			if (a_rva < section.virtual_address) {
				continue;
			}
			const auto into = a_rva - section.virtual_address;
			if (into >= section.raw_size || into >= std::max(section.virtual_size, section.raw_size)) {
				continue;
			}
			const std::uint64_t start = std::uint64_t{section.raw_pointer} + into;
			const std::uint64_t end = std::uint64_t{section.raw_pointer} + section.raw_size;
			if (start >= _bytes.size()) {
				continue;
			}
			const auto available = std::min<std::uint64_t>(end, _bytes.size()) - start;
			return _bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(available));
		}
		return std::nullopt;
	}

	std::optional<std::string> PeImage::c_string_at_rva(std::uint64_t a_rva, std::size_t a_limit) const
	{
		const auto bytes = at_rva(a_rva);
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

	std::optional<std::uint64_t> PeImage::u64_at_rva(std::uint64_t a_rva) const noexcept
	{
		const auto bytes = at_rva(a_rva);
		return bytes ? read_le<std::uint64_t>(*bytes, 0) : std::nullopt;
	}

	ProductVersionText PeImage::product_version() const
	{
		return version_string("ProductVersion");
	}

	ProductVersionText PeImage::version_string(std::string_view a_key) const
	{
		ProductVersionText result;
		if (_resourceRva == 0 || _resourceSize == 0) {
			result.status = VersionStatus::no_version_resource;
			return result;
		}
		const auto tree = at_rva(_resourceRva);
		if (!tree) {
			result.status = VersionStatus::damaged_resource;
			return result;
		}
		const auto root = tree->first(std::min<std::size_t>(tree->size(), _resourceSize));

		// Walks one level: the entry with the id, or (a_wanted empty) the preferred language.
		bool damaged = false;
		const auto entry_in = [&](std::uint32_t a_directory, std::span<const std::uint32_t> a_wanted,
		                          bool a_anyAsLast) -> std::optional<std::uint32_t> {
			const auto named = read_le<std::uint16_t>(root, a_directory + 12);
			const auto ids = read_le<std::uint16_t>(root, a_directory + 14);
			if (!named || !ids) {
				damaged = true;
				return std::nullopt;
			}
			const std::size_t first = a_directory + resource_directory_size;
			const std::size_t total = std::size_t{*named} + *ids;
			std::optional<std::uint32_t> any;
			for (const auto wanted : a_wanted) {
				for (std::size_t i = *named; i < total; ++i) {
					const auto name = read_le<std::uint32_t>(root, first + i * resource_entry_size);
					const auto target = read_le<std::uint32_t>(root, first + i * resource_entry_size + 4);
					if (!name || !target) {
						damaged = true;
						return std::nullopt;
					}
					if ((*name & named_entry_flag) == 0 && *name == wanted) {
						return *target;
					}
				}
			}
			if (a_anyAsLast && total > 0) {
				any = read_le<std::uint32_t>(root, first + 4);
				if (!any) {
					damaged = true;
				}
			}
			return any;
		};

		const std::array type{version_resource_type};
		const std::array name{version_resource_name};
		const std::array languages{neutral_language, us_english};
		std::uint32_t directory = 0;
		std::optional<std::uint32_t> target;
		for (std::size_t level = 0; level < resource_levels; ++level) {
			if (level == 0) {
				target = entry_in(directory, type, false);
			} else if (level == 1) {
				target = entry_in(directory, name, false);
			} else {
				target = entry_in(directory, languages, true);
			}
			if (!target) {
				result.status = damaged ? VersionStatus::damaged_resource : VersionStatus::no_version_resource;
				return result;
			}
			const bool deeper = level + 1 < resource_levels;
			if (((*target & subdirectory_flag) != 0) != deeper) {
				result.status = VersionStatus::damaged_resource;
				return result;
			}
			directory = *target & ~subdirectory_flag;
		}

		const auto dataRva = read_le<std::uint32_t>(root, directory);
		const auto dataSize = read_le<std::uint32_t>(root, directory + 4);
		static_assert(resource_data_entry_size == 16);
		const auto data = dataRva ? at_rva(*dataRva) : std::nullopt;
		if (!dataSize || !data || data->size() < *dataSize) {
			result.status = VersionStatus::damaged_resource;
			return result;
		}
		const auto resource = data->first(*dataSize);

		std::u16string keyStore;
		std::size_t length = 0;
		const auto info = read_block(resource, keyStore, length);
		if (!info || !same_key(info->key, "VS_VERSION_INFO")) {
			result.status = VersionStatus::damaged_resource;
			return result;
		}
		const auto children = info->children;
		const auto strings = find_child(children, "StringFileInfo", keyStore, damaged);
		const auto tableBlock = strings ? find_child(strings->children, "040904B0", keyStore, damaged) : std::nullopt;
		const auto value = tableBlock ? find_child(tableBlock->children, a_key, keyStore, damaged) : std::nullopt;
		if (!value) {
			result.status = damaged ? VersionStatus::damaged_resource : VersionStatus::no_product_version;
			return result;
		}
		// The system hands over as many characters as the block's value length gives.
		const std::size_t characters = std::min<std::size_t>(value->value_length, value->value.size() / 2);
		for (std::size_t i = 0; i < characters; ++i) {
			result.text.push_back(static_cast<char16_t>(*read_le<std::uint16_t>(value->value, i * 2)));
		}
		while (!result.text.empty() && result.text.back() == u'\0') {
			result.text.pop_back();
		}
		result.status = VersionStatus::ok;
		return result;
	}
} // namespace tcmwd::check
