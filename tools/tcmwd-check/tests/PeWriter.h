#pragma once

// Small Windows executables for the checker's tests: headers, a resource section with a version
// resource built block by block, and optionally a data section that holds a text pointer at a
// chosen address. Options break each part the way damaged or foreign files do.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tcmwd::check::test
{
	struct PeOptions
	{
		bool pe32_plus{true};
		bool resource_directory{true};   // the header points at the resource section
		std::uint32_t resource_type{16}; // the version resource's type
		std::uint32_t resource_name{1};  // and name
		std::uint32_t language{0x409};
		std::string string_table{"040904b0"}; // the key of the one string table
		std::optional<std::string> product_version{"1.5.97.0"};
		std::string file_version{"9.9.9.9"};    // the other strings and the numeric block disagree
		std::optional<std::uint32_t> data_size; // written in place of the resource's real size
		std::optional<std::string> internal_name;
		bool dll{false}; // the file header's library flag

		// A pointer at the first address to a NUL-terminated text, as the game keeps its folder name.
		std::optional<std::pair<std::uint32_t, std::string>> text_pointer;
	};

	inline constexpr std::uint64_t image_base = 0x140000000;

	[[nodiscard]] std::vector<std::byte> write_pe(const PeOptions& a_options = {});
} // namespace tcmwd::check::test
