#pragma once

// A file the game needs that a mod manager's enabled mods do not show it, when a disabled mod holds
// it or the manager hides it: the line that names the mod and the way to mend it.

#include <optional>
#include <string_view>

#include "install/DataView.h"
#include "install/ReportLine.h"
#include "managers/ManagedData.h"

namespace tcmwd::check
{
	// Absent when no manager's view is checked, or when no mod holds the file that way; a_text is the
	// line's words up to what the mods say.
	[[nodiscard]] std::optional<ReportLine> missing_from_mods(DataView& a_data,
	                                                          const std::optional<ManagedData>& a_managed,
	                                                          std::string_view a_subject, std::string_view a_relative,
	                                                          std::string_view a_text);
} // namespace tcmwd::check
