#include "REL/IDDatabaseMessages.h"

#include <fmt/format.h>

namespace REL::messages
{
	namespace
	{
		constexpr std::string_view download_again =
		    "\nPlease download the address library for this version of the game again.";

		// A field can be as long as the file; the report shows its start.
		constexpr std::size_t shown_field_length = 64;

		std::string shown(std::string_view a_field)
		{
			if (a_field.size() <= shown_field_length) {
				return std::string{a_field};
			}
			return fmt::format("{}...", a_field.substr(0, shown_field_length));
		}
	} // namespace

	std::string failed_to_load(std::string_view a_why)
	{
		constexpr std::string_view failed = "Failed to load the address library";
		return a_why.empty() ? std::string{failed} : fmt::format("{}: {}", failed, a_why);
	}

	std::string unsupported_format(std::int32_t a_format)
	{
		return fmt::format("Unsupported address library format: {}\n"
		                   "This means this script extender plugin is incompatible with the address library available "
		                   "for this version of the game, and thus does not support it.",
		                   a_format);
	}

	std::string failed_to_locate(std::string_view a_file)
	{
		return fmt::format(
		    "Failed to locate an appropriate address library with the path: {}\n"
		    "This means you are missing the address library for this specific version of the game. Please continue to "
		    "the mod page for address library to download an appropriate version. If one is not available, then it is "
		    "likely that address library has not yet added support for this version of the game.",
		    a_file);
	}

	std::string missing_id(std::uint64_t a_id)
	{
		return fmt::format("Failed to find the id within the address library: {}\n"
		                   "This means this script extender plugin is incompatible with the address library for this "
		                   "version of the game, and thus does not support it.",
		                   a_id);
	}

	std::string negative_name_length(std::string_view a_file, std::int32_t a_length)
	{
		return fmt::format("Address library {} is damaged: its header gives a negative name length ({}).{}", a_file,
		                   a_length, download_again);
	}

	std::string negative_address_count(std::string_view a_file, std::int32_t a_count)
	{
		return fmt::format("Address library {} is damaged: its header gives a negative entry count ({}).{}", a_file,
		                   a_count, download_again);
	}

	std::string bad_pointer_size(std::string_view a_file, std::uint64_t a_entry, std::int32_t a_pointerSize)
	{
		return fmt::format("Address library {} is damaged: entry {} is scaled by the pointer size, which is {}.{}",
		                   a_file, a_entry, a_pointerSize, download_again);
	}

	std::string vr_missing_file(std::string_view a_file)
	{
		return fmt::format("Required VR Address Library file {} does not exist", a_file);
	}

	std::string vr_unreadable_file(std::string_view a_file)
	{
		return fmt::format("VR Address Library file {} exists but cannot be opened. Please redownload.", a_file);
	}

	std::string vr_too_many_rows(std::string_view a_label, std::uint64_t a_count)
	{
		return fmt::format("VR Address Library {} tried to exceed {} allocated entries.", a_label, a_count);
	}

	std::string vr_too_few_rows(std::string_view a_label, std::uint64_t a_present, std::uint64_t a_count)
	{
		return fmt::format("VR Address Library {} loaded only {} entries but expected {}. Please redownload.", a_label,
		                   a_present, a_count);
	}

	std::string vr_damaged(std::string_view a_file, const VRTableFault& a_fault)
	{
		const auto damaged = [&](std::string_view a_what) {
			return fmt::format("VR Address Library file {} is damaged: {} Please redownload.", a_file, a_what);
		};
		switch (a_fault.status) {
		case VRTableStatus::missing_count_row:
			return damaged("it ends before row 2, which must hold the entry count and a label.");
		case VRTableStatus::short_count_row:
			return damaged("row 2 holds only one field, but must hold the entry count and a label.");
		case VRTableStatus::bad_count:
			return damaged(
			    fmt::format("the entry count \"{}\" in row 2 is not an unsigned decimal number of up to 64 bits.",
			                shown(a_fault.field)));
		case VRTableStatus::short_entry_row:
			return damaged(fmt::format("row {} holds only one field, but must hold an id and an offset.", a_fault.row));
		case VRTableStatus::bad_id:
			return damaged(fmt::format("the id \"{}\" in row {} is not an unsigned decimal number of up to 64 bits.",
			                           shown(a_fault.field), a_fault.row));
		case VRTableStatus::bad_offset:
			return damaged(fmt::format("the offset \"{}\" in row {} is not a hexadecimal number of up to 32 bits.",
			                           shown(a_fault.field), a_fault.row));
		case VRTableStatus::too_few_rows:
			return damaged(fmt::format("it ends before row {}.", a_fault.row));
		case VRTableStatus::too_many_rows: // told by a line of its own
		case VRTableStatus::ok:
			break;
		}
		return damaged("its rows cannot be read.");
	}
} // namespace REL::messages
