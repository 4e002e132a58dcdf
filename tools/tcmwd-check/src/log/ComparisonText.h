#pragma once

// What changed between two runs, in words: one line per trigger that changed, and the whole
// comparison for an author reading it in a console.

#include <span>
#include <string>
#include <string_view>

#include "log/RunComparison.h"

namespace tcmwd::check
{
	// "mended: 1: NPCJump: failed before (no match for Jump: ...); now rewritten to Jump".
	[[nodiscard]] std::string trigger_change_text(const TriggerChange& a_change);

	// "as before", or how many triggers changed and each change, joined by "; ".
	[[nodiscard]] std::string trigger_changes_text(std::span<const TriggerChange> a_changes);

	// The comparison of the new run (a_now) with the old one, whose summaries it was made of.
	[[nodiscard]] std::string format_comparison_text(const RunComparison& a_comparison, const LogSummary& a_before,
	                                                 const LogSummary& a_now);
} // namespace tcmwd::check
