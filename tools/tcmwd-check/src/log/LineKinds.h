#pragma once

// Every kind of line the plugin writes to its log, with what it means and what to do about it: the
// reader recognises lines by this table, the summary and the page explain them with it, and the
// tables of docs/log-guide.md are kept the same as it (a test compares them).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	enum class LineKind : std::uint8_t
	{
		// start-up
		version,
		folder_fallback,
		interface_out_of_date,
		host_interfaces_failed,
		virtual_query_failed,
		virtual_alloc_failed,
		load_failed,
		fatal, // any other critical line: a fatal report
		       // installation
		hooking,
		success,
		patches_missed,
		patch_at_zero,
		patch_unreadable,
		patch_not_the_call,
		patch_call_to_data,
		patch_held_by_jump,
		patch_long_jump,
		patch_long_instruction,
		patch_follows,
		patch_empty_entry,
		patch_entry_not_code,
		patch_no_block,
		patch_unprotectable,
		patch_missed,
		patch_shared,
		patch_displaced,
		// fix-up
		fixup_start,
		fixup_done,
		fixup_no_event_names,
		fixup_services,
		fixup_no_saved_call,
		fixup_failed,
		fixup_missing_record,
		invalid_id,
		id_out_of_bounds,
		no_match,
		not_found,
		internal_out_of_bounds,
		rewrite,
		// activation report
		start,
		pre_heading,
		activating,
		done_activating,
		original_heading,
		binding_heading,
		final_heading,
		end,
		no_pre,
		no_original,
		no_binding_triggers,
		no_final,
		invalid_external_id,
		no_binding,
		activation_services,
		trigger_payload,
		trigger,
		no_saved_activate,
		report_before_failed,
		report_after_failed,
		// annotation conversion
		annotations_services,
		annotation_no_storage,
		annotation_unterminated,
		annotation_no_payload,
		annotation_no_room,
		annotations_failed,
	};

	[[nodiscard]] constexpr std::size_t line_kinds_count() noexcept
	{
		return static_cast<std::size_t>(LineKind::annotations_failed) + 1;
	}

	enum class LineGroup : std::uint8_t
	{
		start_up,
		installation,
		fixup,
		activation,
		annotations,
	};

	struct LineKindInfo
	{
		LineKind kind;
		std::string_view key; // the kind's name in the JSON output and the page
		LineGroup group;
		std::string_view level; // the level the plugin writes it at
		// The message as the plugin writes it, each variable part named in angle brackets; a part
		// named <time> is a number and <n>, <id>, <size>, <total> are integers.
		std::string_view pattern;
		std::string_view meaning;
		std::string_view remedy; // empty when nothing needs doing
	};

	[[nodiscard]] std::span<const LineKindInfo> line_kinds() noexcept;
	[[nodiscard]] const LineKindInfo& line_kind(LineKind a_kind) noexcept;
	[[nodiscard]] std::string_view group_name(LineGroup a_group) noexcept;

	// A message recognised: its kind and its variable parts in the pattern's order.
	struct LineMatch
	{
		static constexpr std::size_t max_fields = 4;
		LineKind kind{LineKind::fatal};
		std::array<std::string_view, max_fields> fields{};
		std::size_t field_count{0};
	};

	// The variable parts of a kind's pattern in their order, each as "<name>": LineMatch::fields holds
	// what a line held at each.
	[[nodiscard]] std::vector<std::string_view> pattern_parts(LineKind a_kind);

	// Calls a_onPart(std::string_view a_placeholder) for each "<name>" in a_text, and a_onText for
	// the text between them, in their order.
	template <class OnText, class OnPart>
	void for_each_placeholder(std::string_view a_text, OnText&& a_onText, OnPart&& a_onPart)
	{
		for (std::size_t at = 0; at < a_text.size();) {
			const auto open = a_text.find('<', at);
			const auto close = open == std::string_view::npos ? open : a_text.find('>', open);
			if (close == std::string_view::npos) {
				a_onText(a_text.substr(at));
				return;
			}
			a_onText(a_text.substr(at, open - at));
			a_onPart(a_text.substr(open, close - open + 1));
			at = close + 1;
		}
	}

	// How an explained text is written: its own words, and each text from the log put into them (the
	// page escapes the one and isolates the other as well).
	struct TextForm
	{
		std::string (*words)(std::string_view);
		std::string (*field)(std::string_view);
	};
	[[nodiscard]] std::string as_it_is(std::string_view a_text);
	inline constexpr TextForm plain_form{as_it_is, as_it_is};

	// a_text (a kind's meaning or remedy) with each <name> of its pattern replaced by what a_message, a
	// line of that kind without its blanks in front, holds there.
	[[nodiscard]] std::string explained(LineKind a_kind, std::string_view a_message, std::string_view a_text,
	                                    const TextForm& a_form = plain_form);

	// The kind of a message written at a_level into a_out; false for a line of no kind the plugin
	// writes (a_out is then left in any state).
	[[nodiscard]] bool match_line(std::string_view a_level, std::string_view a_message, LineMatch& a_out) noexcept;

	[[nodiscard]] inline std::optional<LineMatch> match_line(std::string_view a_level,
	                                                         std::string_view a_message) noexcept
	{
		LineMatch found;
		return match_line(a_level, a_message, found) ? std::optional{found} : std::nullopt;
	}
} // namespace tcmwd::check
