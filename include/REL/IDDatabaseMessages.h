#pragma once

// The texts the address library loaders report. Names of files and labels from files are
// inserted as they are; numbers in decimal.

#include <cstdint>
#include <string>
#include <string_view>

#include "REL/AddressLibrary.h"
#include "REL/VRAddressTable.h"

namespace REL::messages
{
	inline constexpr std::string_view failed_to_open = "failed to open address library file";
	inline constexpr std::string_view version_mismatch = "version mismatch";
	inline constexpr std::string_view failed_to_create_mapping = "failed to create shared mapping";
	inline constexpr std::string_view unhandled_type = "unhandled type";

	// Stands in for a file name that cannot be converted.
	inline constexpr std::string_view unknown_filename = "<unknown filename>";

	// Loading the library failed in a way none of the texts below says; a_why is empty when nothing
	// says why.
	[[nodiscard]] std::string failed_to_load(std::string_view a_why);
	[[nodiscard]] std::string unsupported_format(std::int32_t a_format);
	[[nodiscard]] std::string failed_to_locate(std::string_view a_file);
	[[nodiscard]] std::string missing_id(std::uint64_t a_id);

	// The header faults of a binary file that the file's layout leaves no sound reading for.
	[[nodiscard]] std::string negative_name_length(std::string_view a_file, std::int32_t a_length);
	[[nodiscard]] std::string negative_address_count(std::string_view a_file, std::int32_t a_count);
	// a_entry counts from 1.
	[[nodiscard]] std::string bad_pointer_size(std::string_view a_file, std::uint64_t a_entry,
	                                           std::int32_t a_pointerSize);

	[[nodiscard]] std::string vr_missing_file(std::string_view a_file);
	[[nodiscard]] std::string vr_unreadable_file(std::string_view a_file);
	[[nodiscard]] std::string vr_too_many_rows(std::string_view a_label, std::uint64_t a_count);
	[[nodiscard]] std::string vr_too_few_rows(std::string_view a_label, std::uint64_t a_present, std::uint64_t a_count);

	// A row of the text table that cannot be read (every status but ok and the two row counts).
	[[nodiscard]] std::string vr_damaged(std::string_view a_file, const VRTableFault& a_fault);
} // namespace REL::messages
