#pragma once

// Decoders of both address library formats written the plain way, one byte and one character at a
// time with nothing clever, so that they can be trusted to say what a file holds. The benchmarks
// check every decoder they time against them.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "REL/AddressLibrary.h"

namespace tcmwd::bench
{
	// The table a binary file decodes to, sorted by id; absent when the file is not a well-formed
	// file of the expected format.
	[[nodiscard]] std::optional<std::vector<REL::AddressEntry>>
	reference_decode_binary(std::span<const std::byte> a_file, int a_expectedFormat);

	// The same for the VR text table.
	[[nodiscard]] std::optional<std::vector<REL::AddressEntry>> reference_decode_csv(std::string_view a_text);
} // namespace tcmwd::bench
