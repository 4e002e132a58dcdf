#pragma once

// A ProductVersion text as written beside the version the plugin reads from it: the plugin keeps
// the low 16 bits of each part, so 1.6.70000 is read as 1.6.4464. The parts are read by the
// plugin's own reader (REL::product_version_parts); this keeps those it reads as another number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	struct PartReadOtherwise
	{
		std::string written; // "70000", "-1"
		std::uint16_t read{0};
	};

	// The parts among the first four whose number the plugin reads as another (above 65535, or
	// below 0), in their order; empty when every part reads as written, or the text is no version.
	[[nodiscard]] std::vector<PartReadOtherwise> parts_read_otherwise(std::u16string_view a_text);
} // namespace tcmwd::check
