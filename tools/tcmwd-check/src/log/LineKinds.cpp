/*
 * Tells which known kind a log line is and captures its variable parts as fields. The constant
 * table of kinds is checked for order and size at compile time; on first use its patterns are cut
 * into literals and typed fields, grouped, and indexed by how a message begins. match_line picks
 * the group and the slot, tries the patterns listed there in table order, and falls back to the
 * fatal kind for a critical line. explained compiles one pattern by itself and puts the captured
 * fields into the placeholders of a text. Fields are views into the message, so the message has to
 * outlive them.
 */
#include "log/LineKinds.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "Hooks/Patches.h"

namespace tcmwd::check
{
	namespace
	{
		using enum LineKind;
		using G = LineGroup;

		// Shared by the entries that send the user to the author. host_interfaces_failed spells
		// out its own remedy with a similar ending, so a change of wording here does not reach it.
		constexpr std::string_view report_remedy =
		    "send the log to the plugin's author, with the game's version (tcmwd-check shows it)";
		// Shared by fixup_no_event_names and fixup_missing_record: both end a clip's fix-up for
		// want of graph data and differ only in the remedy.
		constexpr std::string_view stop_meaning =
		    "the engine handed over a clip without the graph data the fix-up needs; that clip's triggers stay as "
		    "they were";

		// The meaning of "...success" below says how many patches are in place, in words.
		static_assert(Hooks::kPatchCount == 5, "the success line's meaning says \"all five patches\"");

		// The order is the order of matching within a group: a pattern that would also take the lines of
		// a more particular one comes after it.
		constexpr std::array kinds{
		    LineKindInfo{version, "version", G::start_up, "info", TCMWD_PLUGIN_NAME " v<version>",
		                 "the plugin started; the first line of every run", ""},
		    LineKindInfo{folder_fallback, "folder_fallback", G::start_up, "warning",
		                 "game folder name not found (<why>); using the fallback \"<folder>\"",
		                 "the address library lacks the game's folder name; the log went to the fallback folder", ""},
		    LineKindInfo{interface_out_of_date, "interface_out_of_date", G::start_up, "warning",
		                 "interface definition is out of date",
		                 "the script extender offers a newer form of one of its interfaces than the plugin knows; the "
		                 "plugin uses it as before",
		                 ""},
		    LineKindInfo{host_interfaces_failed, "host_interfaces_failed", G::start_up, "error",
		                 "failed to take the host's interfaces: <why>",
		                 "the plugin could not take the script extender's interfaces",
		                 "update the script extender; if that does not help, send the log to the plugin's author"},
		    LineKindInfo{virtual_query_failed, "virtual_query_failed", G::start_up, "error",
		                 "VirtualQuery failed with code: 0x<code>",
		                 "the system could not describe the memory near the game's code while the plugin looked for "
		                 "room for its branches",
		                 report_remedy},
		    LineKindInfo{virtual_alloc_failed, "virtual_alloc_failed", G::start_up, "warning",
		                 "VirtualAlloc failed with code: 0x<code>",
		                 "one place near the game's code could not be taken for the plugin's branches; it tries the "
		                 "next",
		                 ""},
		    LineKindInfo{load_failed, "load_failed", G::start_up, "critical", "load failed: <why>",
		                 "the plugin's start failed; it is not in place", report_remedy},
		    LineKindInfo{fatal, "fatal", G::start_up, "critical", "<message>",
		                 "a fatal report: a message box showed this text and the game ended",
		                 "run tcmwd-check on the game's folder: it names what is missing or does not fit"},

		    LineKindInfo{hooking, "hooking", G::installation, "info", "Hooking...", "the installation begins", ""},
		    LineKindInfo{success, "success", G::installation, "info", "...success", "all five patches are in place",
		                 ""},
		    LineKindInfo{patches_missed, "patches_missed", G::installation, "error",
		                 "<n> of <total> patches were not written",
		                 "the verdict when one or more were left out; each has its own line before", report_remedy},
		    LineKindInfo{patch_at_zero, "patch_at_zero", G::installation, "error",
		                 "patch <n> (<what>) was not written: its engine location resolves to address 0",
		                 "the address library places that function or table nowhere",
		                 "install the address library file for this game version again (tcmwd-check names it)"},
		    LineKindInfo{patch_unreadable, "patch_unreadable", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: its bytes cannot be read",
		                 "the place lies in memory that cannot be read (free, guard, no access), wholly or in part",
		                 report_remedy},
		    LineKindInfo{patch_not_the_call, "patch_not_the_call", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: the game's code there is not the expected "
		                 "call (found <bytes>); this game version's code differs from what the plugin was made for",
		                 "the code moved (usually a game update)",
		                 "run tcmwd-check on the game's folder; use the plugin's version made for this game version"},
		    LineKindInfo{patch_call_to_data, "patch_call_to_data", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: the call there leads to <target>, memory that "
		                 "holds no code; this game version's code differs from what the plugin was made for",
		                 "a call is there, but it leads into data or free memory: the code is not what the plugin was "
		                 "made for",
		                 "run tcmwd-check on the game's folder; use the plugin's version made for this game version"},
		    LineKindInfo{patch_held_by_jump, "patch_held_by_jump", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: <holder> already holds it with a jump; the "
		                 "two plugins cannot share it",
		                 "another plugin took the place with a jump", "keep only one of the two plugins"},
		    LineKindInfo{patch_long_jump, "patch_long_jump", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: <holder> holds it with a jump of more than "
		                 "five bytes (found <bytes>); the no-operations would cut it in two",
		                 "another plugin holds the place with a long jump (FF 25 or 48 B8 ... FF E0); it is left "
		                 "whole, and the repair still works through patch 2",
		                 ""},
		    LineKindInfo{patch_long_instruction, "patch_long_instruction", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: an instruction of more than five bytes "
		                 "begins there (found <bytes>); the no-operations would cut it in two",
		                 "the same, where the rest of that jump cannot be read or leads into the game", ""},
		    LineKindInfo{patch_follows, "patch_follows", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: it lies in the function of patch <other>, "
		                 "which is not written either",
		                 "follows from that other patch: its line says why", ""},
		    LineKindInfo{patch_empty_entry, "patch_empty_entry", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: the entry is empty; this game version's class "
		                 "table differs from what the plugin was made for",
		                 "the class table is not what the plugin was made for", report_remedy},
		    LineKindInfo{patch_entry_not_code, "patch_entry_not_code", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: the entry leads to <target>, which is not "
		                 "executable code; this game version's class table differs from what the plugin was made for",
		                 "the class table is not what the plugin was made for", report_remedy},
		    LineKindInfo{patch_no_block, "patch_no_block", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: no trampoline block",
		                 "the write itself failed: no room for the branch near the game's code", report_remedy},
		    LineKindInfo{patch_unprotectable, "patch_unprotectable", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: its page protection could not be raised",
		                 "the write itself failed: the system refused to make the place writable", report_remedy},
		    LineKindInfo{patch_missed, "patch_missed", G::installation, "error",
		                 "patch <n> (<what>) at <place> was not written: <why>",
		                 "the plugin left this patch out, for the reason after the colon", report_remedy},
		    LineKindInfo{patch_shared, "patch_shared", G::installation, "info",
		                 "patch <n>: the <what> at <place> already leads to <target>; <hook> calls it in turn",
		                 "written over another plugin's call (the entry at, for patch 5); both run", ""},
		    LineKindInfo{
		        patch_displaced, "patch_displaced", G::installation, "warning",
		        "patch <n>: the <what> at <place> led to <target>; that plugin's hook there no longer runs",
		        "written over another plugin's 5-byte call or jump (the jump at, for patch 4), which no longer "
		        "runs",
		        "if that plugin misbehaves, keep only one of the two"},

		    LineKindInfo{fixup_start, "fixup_start", G::fixup, "info",
		                 "    == fixing up sync clip triggers in <clip>, prefix \"<prefix>\" ==",
		                 "start of one clip's fix-up", ""},
		    LineKindInfo{fixup_done, "fixup_done", G::fixup, "info", "    == done ==", "end of the block", ""},
		    LineKindInfo{fixup_no_event_names, "fixup_no_event_names", G::fixup, "error",
		                 "    == eventNames in stringData is empty! ==", stop_meaning,
		                 "check the behaviour graph that plays the clip: it has no event names"},
		    LineKindInfo{fixup_services, "fixup_services", G::fixup, "error",
		                 "    == engine services not bound: <services> ==",
		                 "the game lacks engine functions the fix-up calls; the clip's remaining triggers stay as they "
		                 "were",
		                 report_remedy},
		    LineKindInfo{fixup_no_saved_call, "fixup_no_saved_call", G::fixup, "error",
		                 "    == <hook> has no saved engine call, the engine's call is skipped ==",
		                 "the hook has no engine call to run before the fix-up", report_remedy},
		    LineKindInfo{fixup_failed, "fixup_failed", G::fixup, "error",
		                 "    == fixing up sync clip triggers failed, the remaining triggers are left as they are ==",
		                 "the fix-up stopped halfway through a clip", report_remedy},
		    LineKindInfo{fixup_missing_record, "fixup_missing_record", G::fixup, "error", "    == <record> is null! ==",
		                 stop_meaning, "check the behaviour graph and the character's project that play the clip"},
		    LineKindInfo{invalid_id, "invalid_id", G::fixup, "error", "    invalid id!",
		                 "a trigger without an event (id -1)",
		                 "give the trigger an event in the behaviour file, or remove it"},
		    LineKindInfo{id_out_of_bounds, "id_out_of_bounds", G::fixup, "error",
		                 "    id (<id>) out of bounds (<size>)!",
		                 "a trigger whose event id is not in the graph's event names (a negative id shows as it is)",
		                 "fix the trigger's event id in the behaviour file"},
		    LineKindInfo{no_match, "no_match", G::fixup, "error", "    no match for <rest>",
		                 "the character's project has no event named <rest>",
		                 "add it to the behaviour project, or fix the spelling of the trigger"},
		    LineKindInfo{not_found, "not_found", G::fixup, "error",
		                 "    failed to convert <name> -> <rest>, internal id for <rest> not found!",
		                 "the project knows <rest>, but the graph playing the clip does not use it",
		                 "add the event to that behaviour graph"},
		    LineKindInfo{internal_out_of_bounds, "internal_out_of_bounds", G::fixup, "error",
		                 "    failed to convert <name> -> <rest>, internal id (<n>) out of bounds (<size>)!",
		                 "the graph's event map points past its event names: the behaviour file is inconsistent",
		                 "rebuild the behaviour file"},
		    LineKindInfo{rewrite, "rewrite", G::fixup, "info", "    <name> -> <new name>",
		                 "the trigger of event <name> now fires <new name> (the same name twice means it already "
		                 "pointed at the right event)",
		                 ""},

		    LineKindInfo{start, "start", G::activation, "info", "==== START <clip>, prefix \"<prefix>\" ====",
		                 "the clip's name and prefix as activation begins", ""},
		    LineKindInfo{pre_heading, "pre_heading", G::activation, "info", "===triggers pre activation===",
		                 "the clip's triggers as they stand before activation follow", ""},
		    LineKindInfo{activating, "activating", G::activation, "info", "===activating synchronized clip===",
		                 "the engine's activation runs now; any fix-up blocks it causes appear here", ""},
		    LineKindInfo{done_activating, "done_activating", G::activation, "info",
		                 "===done activating===", "the engine has finished", ""},
		    LineKindInfo{original_heading, "original_heading", G::activation, "info", "===original triggers===",
		                 "the triggers as authored in the clip, before any change, follow (payloads are not shown "
		                 "here)",
		                 ""},
		    LineKindInfo{binding_heading, "binding_heading", G::activation, "info", "===triggers from binding===",
		                 "the triggers the plugin built from the animation's prefixed annotations follow, with their "
		                 "payloads",
		                 ""},
		    LineKindInfo{final_heading, "final_heading", G::activation, "info", "===final triggers===",
		                 "the clip's triggers after activation, as the game will fire them, follow", ""},
		    LineKindInfo{end, "end", G::activation, "info", "==== END <clip>, prefix \"<prefix>\" ====",
		                 "end of the report (the name is read again after activation)", ""},
		    LineKindInfo{no_pre, "no_pre", G::activation, "info", " no triggers pre activation",
		                 "the clip has no trigger array before activation (an empty array lists nothing)", ""},
		    LineKindInfo{no_original, "no_original", G::activation, "info", " no original triggers",
		                 "the clip has no authored triggers", ""},
		    LineKindInfo{no_binding_triggers, "no_binding_triggers", G::activation, "info", " no triggers from binding",
		                 "no annotation of the animation became a trigger", ""},
		    LineKindInfo{no_final, "no_final", G::activation, "info", " no final triggers",
		                 "the clip has no triggers after activation", ""},
		    LineKindInfo{invalid_external_id, "invalid_external_id", G::activation, "error", " invalid external id <n>",
		                 "an annotation whose event the parser could not number",
		                 "fix the annotation's event name in the animation file"},
		    LineKindInfo{no_binding, "no_binding", G::activation, "warning", " no binding: <why>",
		                 "the clip has no animation binding to read", ""},
		    LineKindInfo{activation_services, "activation_services", G::activation, "error",
		                 " engine services not bound: <services>",
		                 "the game lacks the engine function that names binding triggers; they are not listed",
		                 report_remedy},
		    LineKindInfo{trigger_payload, "trigger_payload", G::activation, "info",
		                 " <time>: <event> with payload <payload>",
		                 "a trigger: its time in seconds from the clip's start, its event and its payload", ""},
		    LineKindInfo{trigger, "trigger", G::activation, "info", " <time>: <event>",
		                 "a trigger: its time in seconds from the clip's start and its event", ""},
		    LineKindInfo{no_saved_activate, "no_saved_activate", G::activation, "error",
		                 "no saved Activate to call, the engine's Activate is skipped",
		                 "the engine's own activation did not run for this clip", report_remedy},
		    LineKindInfo{report_before_failed, "report_before_failed", G::activation, "error",
		                 "the report before activation failed", "the report's first half could not be written",
		                 report_remedy},
		    LineKindInfo{report_after_failed, "report_after_failed", G::activation, "error",
		                 "the report after activation failed", "the report's second half could not be written",
		                 report_remedy},

		    LineKindInfo{annotations_services, "annotations_services", G::annotations, "error",
		                 "AnnotationsToTriggers: engine services not bound: <services>; annotations not converted",
		                 "the game lacks engine functions the conversion calls; no annotation became a trigger",
		                 report_remedy},
		    LineKindInfo{
		        annotation_no_storage, "annotation_no_storage", G::annotations, "error",
		        "AnnotationsToTriggers: no storage for the text buffer of \"<annotation>\", annotation skipped",
		        "the engine gave no memory for the annotation's text", ""},
		    LineKindInfo{annotation_unterminated, "annotation_unterminated", G::annotations, "error",
		                 "AnnotationsToTriggers: the payload text of \"<annotation>\" is not terminated, annotation "
		                 "skipped",
		                 "the engine's parser left a payload without its end",
		                 "shorten the annotation's payload in the animation file"},
		    LineKindInfo{annotation_no_payload, "annotation_no_payload", G::annotations, "error",
		                 "AnnotationsToTriggers: no payload could be made for \"<annotation>\", annotation skipped",
		                 "the engine gave no memory for the annotation's payload", ""},
		    LineKindInfo{annotation_no_room, "annotation_no_room", G::annotations, "error",
		                 "AnnotationsToTriggers: no room for the trigger of \"<annotation>\", annotation skipped",
		                 "the engine gave no memory for one more binding trigger", ""},
		    LineKindInfo{annotations_failed, "annotations_failed", G::annotations, "error",
		                 "AnnotationsToTriggers: unexpected failure, the remaining annotations are not converted",
		                 "the conversion stopped halfway through an animation", report_remedy},
		};

		// line_kind() reads the table by the kind's number.
		constexpr bool in_kind_order()
		{
			// Each entry has to stand at the index equal to its kind's number, because line_kind()
			// indexes without searching. An entry inserted, swapped or left out in the middle
			// breaks the build here instead of giving wrong explanations at run time.
			for (std::size_t i = 0; i < kinds.size(); ++i) {
				if (static_cast<std::size_t>(kinds[i].kind) != i) {
					return false;
				}
			}
			// The loop alone would accept a table that lacks its last entries, so the size is
			// compared with the last kind's number plus one. A kind numbered after
			// annotations_failed has to take its place in this line.
			return kinds.size() == static_cast<std::size_t>(annotations_failed) + 1;
		}
		static_assert(in_kind_order());
		// The bound is on the whole table, which is stricter than needed: Group::order holds an
		// index within one group, and no group can have more patterns than the table.
		static_assert(kinds.size() <= 256, "a group's patterns are numbered by a byte");

		// The most variable parts a pattern has.
		constexpr std::size_t most_parts = [] {
			// Counts the opening brackets, so a pattern cannot use '<' as a plain character.
			// patch_long_jump, for example, has five: n, what, place, holder and bytes. The result
			// sizes the array of fields in match(), which therefore needs no allocation.
			std::size_t most = 0;
			for (const auto& info : kinds) {
				most = std::max<std::size_t>(most, std::count(info.pattern.begin(), info.pattern.end(), '<'));
			}
			return most;
		}();

		// What a captured field must look like for the pattern to match, as checked by fits().
		// Text takes anything, even nothing; the other two refuse an empty field.
		enum class FieldType : std::uint8_t
		{
			text,
			number,
			integer,
		};

		// One placeholder's type together with the literal after it. An empty literal on the last
		// segment means that the field runs to the end of the message.
		struct Segment
		{
			std::string_view literal; // the literal that follows the field (or the opening literal)
			FieldType type{FieldType::text};
		};

		// A pattern cut into its opening literal and one (field, following literal) pair per field.
		struct Compiled
		{
			LineKind kind{};
			// This and the segments' literals are views into the table's patterns, which are
			// string literals and last as long as the program.
			std::string_view opening;
			std::vector<Segment> fields;
		};

		// The placeholder's name alone decides the type, so renaming one in the table can change
		// what the pattern accepts. A new numeric placeholder counts as text until its name is
		// added here.
		FieldType type_of(std::string_view a_name)
		{
			if (a_name == "time") {
				return FieldType::number;
			}
			if (a_name == "n" || a_name == "id" || a_name == "size" || a_name == "total") {
				return FieldType::integer;
			}
			return FieldType::text;
		}

		Compiled compile(const LineKindInfo& a_info)
		{
			Compiled compiled{a_info.kind, {}, {}};
			auto rest = a_info.pattern;
			auto open = rest.find('<');
			// Without a placeholder, open is npos and the opening is the whole pattern; the loop
			// is then skipped and fields stays empty, which match() takes as a demand for an exact
			// match.
			compiled.opening = rest.substr(0, open);
			// For " <time>: <event>" the opening is " ", the first segment is a number followed by
			// ": ", and the second is text followed by an empty literal. Every '<' must have its
			// '>' later in the pattern: close is used without a check.
			while (open != std::string_view::npos) {
				const auto close = rest.find('>', open);
				const auto name = rest.substr(open + 1, close - open - 1);
				rest = rest.substr(close + 1);
				open = rest.find('<');
				compiled.fields.push_back({rest.substr(0, open), type_of(name)});
			}
			return compiled;
		}

		// The patterns a message may be of are told apart by how many blanks it begins with and the
		// byte after them: a line is tried against those few alone, not against its whole group.
		constexpr std::size_t max_blanks = 5; // and more
		constexpr std::size_t slot_count = (max_blanks + 1) * 256;

		// Stops counting at max_blanks, so five blanks and fifty give the same result.
		[[nodiscard]] std::size_t leading_blanks(std::string_view a_text) noexcept
		{
			std::size_t blanks = 0;
			while (blanks < a_text.size() && blanks < max_blanks && a_text[blanks] == ' ') {
				++blanks;
			}
			return blanks;
		}

		[[nodiscard]] std::size_t slot_of(std::string_view a_message) noexcept
		{
			const auto blanks = leading_blanks(a_message);
			// The byte after the blanks counts only when fewer than five blanks were found and the
			// message goes on; otherwise it is 0. "    id (7) out of bounds (40)!" has four blanks
			// and then 'i' (105), so its slot is 4 * 256 + 105 = 1129. An empty message gets slot
			// 0.
			const auto next =
			    blanks < max_blanks && blanks < a_message.size() ? static_cast<unsigned char>(a_message[blanks]) : 0U;
			return blanks * 256 + next;
		}

		// Whether a message of a_slot may begin with a_opening.
		[[nodiscard]] bool may_open(std::string_view a_opening, bool a_fields, std::size_t a_slot) noexcept
		{
			// Takes apart what slot_of() put together. The answer may be yes for a pattern that
			// then fails in match(), but a wrong no would hide the pattern from every message of
			// the slot.
			const auto blanks = a_slot / 256;
			const auto next = static_cast<unsigned char>(a_slot % 256);
			const auto own = a_opening.find_first_not_of(' ');
			const auto own_blanks = own == std::string_view::npos ? a_opening.size() : own;
			// slot_of() keeps neither the exact count nor the next byte from five blanks on, so an
			// opening with that many can only be tied to the last group of slots.
			if (own_blanks >= max_blanks) {
				return blanks == max_blanks;
			}
			if (own == std::string_view::npos) {
				// Blanks alone, then a field: any message with at least as many blanks.
				return !a_fields || blanks >= own_blanks;
			}
			// The opening has a character of its own after its blanks, so the message needs
			// exactly as many blanks: with one more, a blank would stand where that character
			// belongs.
			return blanks == own_blanks && next == static_cast<unsigned char>(a_opening[own]);
		}

		// The patterns of one LineGroup and an index over them. The candidates of all slots lie
		// end to end in one vector, and begin tells where each slot's share starts.
		struct Group
		{
			std::vector<Compiled> patterns; // in matching order
			// Per slot, the patterns that may match, in matching order: order[begin[slot]] on.
			std::vector<std::uint8_t> order;
			// One entry more than there are slots, so that begin[slot + 1] is the end of a slot's
			// share for the last slot too. Equal neighbours mean a slot without candidates.
			std::array<std::uint32_t, slot_count + 1> begin{};
		};

		// Per group; critical catch-all apart.
		struct Table
		{
			// Indexed by the LineGroup's number; a further group needs a larger array.
			std::array<Group, 5> groups;
		};

		const Table& table()
		{
			// Built once, by the first call, and only read afterwards; the language makes this
			// initialization safe when several threads arrive at once.
			static const Table compiled = [] {
				Table t;
				// Going through the table from the top keeps its order within each group, and
				// matching depends on it. If trigger came before trigger_payload, " 0.5: Step with
				// payload 3" would be taken as a trigger whose event is "Step with payload 3".
				for (const auto& info : kinds) {
					// The pattern of fatal is a lone placeholder and would match any message of
					// its group. match_line() gives that kind by the line's level instead, after
					// the patterns have failed.
					if (info.kind != fatal) {
						t.groups[static_cast<std::size_t>(info.group)].patterns.push_back(compile(info));
					}
				}
				for (auto& group : t.groups) {
					for (std::size_t slot = 0; slot < slot_count; ++slot) {
						group.begin[slot] = static_cast<std::uint32_t>(group.order.size());
						// The indices are added in rising order, so each slot keeps the matching
						// order. A pattern that opens with blanks alone lands in many slots:
						// rewrite, with four, is a candidate wherever a message begins with four
						// or more.
						for (std::size_t i = 0; i < group.patterns.size(); ++i) {
							const auto& pattern = group.patterns[i];
							if (may_open(pattern.opening, !pattern.fields.empty(), slot)) {
								group.order.push_back(static_cast<std::uint8_t>(i));
							}
						}
					}
					group.begin[slot_count] = static_cast<std::uint32_t>(group.order.size());
				}
				return t;
			}();
			return compiled;
		}

		// The matching below runs for every line of the log: literals are compared in place, eight
		// bytes at a time, and nothing it calls can throw.
		[[nodiscard]] bool same(const char* a_left, const char* a_right, std::size_t a_size) noexcept
		{
			constexpr std::size_t word = sizeof(std::uint64_t);
			// Below eight bytes there is no whole word to read, and a_size - word further down
			// would wrap around, so short texts are compared byte by byte. A size of 0 counts as
			// equal.
			if (a_size < word) {
				for (std::size_t i = 0; i < a_size; ++i) {
					if (a_left[i] != a_right[i]) {
						return false;
					}
				}
				return true;
			}
			// memcpy reads a word from any address without alignment trouble. Only equality is
			// asked for, so the byte order of the machine does not matter.
			const auto differs = [&](std::size_t a_at) {
				std::uint64_t left = 0;
				std::uint64_t right = 0;
				std::memcpy(&left, a_left + a_at, word);
				std::memcpy(&right, a_right + a_at, word);
				return left != right;
			};
			// Stops before the word that reaches the end, which is left to the return below. For
			// 13 bytes the loop compares bytes 0 to 7 and the return compares 5 to 12; for exactly
			// 8 the loop does nothing. Neither reads past a_size, so the caller must have made
			// sure that both sides hold that many bytes.
			for (std::size_t at = 0; at + word < a_size; at += word) {
				if (differs(at)) {
					return false;
				}
			}
			// The last word ends at the end (and may overlap the one before).
			return !differs(a_size - word);
		}

		// The first a_literal in [a_first, a_last), or nullptr.
		[[nodiscard]] const char* find_literal(const char* a_first, const char* a_last,
		                                       std::string_view a_literal) noexcept
		{
			const auto size = a_literal.size();
			// Two placeholders with nothing between them: the first one's field is empty. It also
			// keeps a_literal[0] from being read where there is none.
			if (size == 0) {
				return a_first;
			}
			while (static_cast<std::size_t>(a_last - a_first) >= size) {
				// Looks only at the places where the whole literal still fits: with 10 bytes left
				// and a literal of 4, the first 7. That also keeps the comparison after a hit
				// within the message.
				const auto* at = static_cast<const char*>(
				    std::memchr(a_first, a_literal[0], static_cast<std::size_t>(a_last - a_first) - size + 1));
				if (at == nullptr) {
					return nullptr;
				}
				if (same(at + 1, a_literal.data() + 1, size - 1)) {
					return at;
				}
				// The first byte was right but the rest was not. The search goes on one byte
				// later, not past the compared part, since the literal may begin inside it, as "="
				// repeats do.
				a_first = at + 1;
			}
			return nullptr;
		}

		// The characters of a time as it prints in the shortest form: digits, a point, a sign, an
		// exponent, or inf and nan.
		constexpr std::array<bool, 256> time_characters = [] {
			std::array<bool, 256> out{};
			for (const char c : std::string_view{"0123456789.-+einfa"}) {
				out[static_cast<unsigned char>(c)] = true;
			}
			return out;
		}();

		[[nodiscard]] bool fits(std::string_view a_field, FieldType a_type) noexcept
		{
			if (a_type == FieldType::text) {
				return true;
			}
			if (a_field.empty()) {
				return false;
			}
			const char* first = a_field.data();
			const char* last = first + a_field.size();
			// The whole field has to be one number: "-1" fits, while "+1", "12a", " 3" and a value
			// too large for long long do not. A field that does not fit makes the pattern fail; it
			// is never cut short.
			if (a_type == FieldType::integer) {
				long long value = 0;
				const auto [ptr, ec] = std::from_chars(first, last, value);
				return ec == std::errc{} && ptr == last;
			}
			// Checks the characters only and does not parse, so "1e-05" and "inf" pass, but so
			// would "1-e". This is enough to tell a time from words such as "no binding".
			for (; first != last; ++first) {
				if (!time_characters[static_cast<unsigned char>(*first)]) {
					return false;
				}
			}
			return true;
		}

		// Tries one compiled pattern on a whole message. a_out is written only once the match is
		// certain, so a caller can try pattern after pattern with the same object, and after a
		// failure it still holds what it held before.
		[[nodiscard]] bool match(const Compiled& a_pattern, std::string_view a_message, LineMatch& a_out) noexcept
		{
			const auto& opening = a_pattern.opening;
			const auto field_count = a_pattern.fields.size();
			// The sizes come first because same() reads as many bytes as it is told to. Without
			// fields the message must be the opening and nothing else; with fields it may go on
			// after it.
			if ((field_count == 0 ? a_message.size() != opening.size() : a_message.size() < opening.size()) ||
			    !same(a_message.data(), opening.data(), opening.size())) {
				return false;
			}
			if (field_count == 0) {
				a_out.kind = a_pattern.kind;
				a_out.field_count = 0;
				return true;
			}
			// The literals first, then the fields' types: a line of another kind most often fails
			// at a literal.
			std::array<std::string_view, most_parts> fields;
			const char* at = a_message.data() + opening.size();
			const char* last = a_message.data() + a_message.size();
			// Each field ends at the first place its literal is found, and there is no going back
			// to try a later one. "    A -> B -> C" as rewrite gives "A" and "B -> C". In "    id
			// (7) out of bounds (40)!" the opening "    id (" is followed by "7", up to ") out of
			// bounds (", and then "40", up to the closing ")!".
			for (std::size_t i = 0; i < field_count; ++i) {
				const auto& literal = a_pattern.fields[i].literal;
				const char* field_end = nullptr;
				// The last literal is compared with the message's end and not searched for, so the
				// last field may itself contain that text. The size check keeps the literal from
				// reaching back into what earlier parts have already taken.
				if (i + 1 == field_count) {
					// The last literal closes the message.
					if (static_cast<std::size_t>(last - at) < literal.size() ||
					    !same(last - literal.size(), literal.data(), literal.size())) {
						return false;
					}
					field_end = last - literal.size();
				} else {
					field_end = find_literal(at, last, literal);
					if (field_end == nullptr) {
						return false;
					}
				}
				fields[i] = {at, static_cast<std::size_t>(field_end - at)};
				at = field_end + literal.size();
			}
			// The literals alone would let " foo: bar" pass as a trigger with the time "foo"; the
			// type check refuses it, and the line goes on to the next pattern.
			for (std::size_t i = 0; i < field_count; ++i) {
				if (!fits(fields[i], a_pattern.fields[i].type)) {
					return false;
				}
			}
			// The pattern may have more fields than a LineMatch holds. All of them were checked
			// above; those past max_fields are dropped, and field_count tells how many were kept.
			a_out.field_count = std::min(field_count, LineMatch::max_fields);
			std::copy_n(fields.begin(), a_out.field_count, a_out.fields.begin());
			a_out.kind = a_pattern.kind;
			return true;
		}

		// Decides by the beginning alone which group's patterns are tried, and no other group is
		// tried after that. A pattern added to the table must begin in a way that leads to its own
		// group here, or match_line() will not find it.
		[[nodiscard]] LineGroup group_of(std::string_view a_message) noexcept
		{
			// Has to come before the test for a single blank, which would otherwise claim the
			// fix-up lines for the activation report.
			if (a_message.starts_with("    ")) {
				return LineGroup::fixup;
			}
			if (a_message.starts_with(" ") || a_message.starts_with("===") || a_message.starts_with("no saved") ||
			    a_message.starts_with("the report")) {
				return LineGroup::activation;
			}
			if (a_message.starts_with("AnnotationsToTriggers: ")) {
				return LineGroup::annotations;
			}
			// The digit is for the verdict "<n> of <total> patches were not written", which begins
			// with its number: "2 of 5 patches were not written" goes to the installation group.
			if (a_message.starts_with("patch ") || a_message.starts_with("Hooking") || a_message.starts_with("...") ||
			    (!a_message.empty() && a_message[0] >= '0' && a_message[0] <= '9')) {
				return LineGroup::installation;
			}
			return LineGroup::start_up;
		}
	} // namespace

	std::span<const LineKindInfo> line_kinds() noexcept
	{
		return kinds;
	}

	const LineKindInfo& line_kind(LineKind a_kind) noexcept
	{
		// No range check: a_kind must be one of the named kinds. The static_assert on
		// in_kind_order() is what makes the index right.
		return kinds[static_cast<std::size_t>(a_kind)];
	}

	std::string_view group_name(LineGroup a_group) noexcept
	{
		switch (a_group) {
		case LineGroup::start_up:
			return "start-up";
		case LineGroup::installation:
			return "installation";
		case LineGroup::fixup:
			return "fix-up";
		case LineGroup::activation:
			return "activation report";
		case LineGroup::annotations:
			// Leaves the switch for the return below it, which also answers for any value without
			// a case of its own.
			break;
		}
		return "annotation conversion";
	}

	// The names in the order of the pattern, repeats included, so that the part at index i names
	// the field that match() captures at index i. not_found gives three parts, with rest twice.
	std::vector<std::string_view> pattern_parts(LineKind a_kind)
	{
		std::vector<std::string_view> parts;
		for_each_placeholder(
		    line_kind(a_kind).pattern, [](std::string_view) {},
		    [&](std::string_view a_part) { parts.push_back(a_part); });
		return parts;
	}

	// Returns the text unchanged, in the same shape of function as html_escaped and html_field, so
	// it can serve in a TextForm where nothing needs escaping.
	std::string as_it_is(std::string_view a_text)
	{
		return std::string{a_text};
	}

	std::string explained(LineKind a_kind, std::string_view a_message, std::string_view a_text, const TextForm& a_form)
	{
		const auto& info = line_kind(a_kind);
		const auto blanks = info.pattern.find_first_not_of(' ');
		// a_message is expected without the pattern's leading blanks, and they are put back here
		// because the opening literal includes them: for rewrite, "A -> B" becomes "    A -> B".
		// The captured fields point into this string, so it has to live until out is finished.
		const std::string message =
		    std::string(blanks == std::string_view::npos ? 0 : blanks, ' ') + std::string{a_message};
		const auto compiled = compile(info);
		LineMatch found;
		// When there are no fields to put in, the whole text goes through as words, with its
		// placeholders left as they are written.
		if (info.kind == fatal || !match(compiled, message, found)) {
			return a_form.words(a_text);
		}
		const auto parts = pattern_parts(a_kind);
		std::string out;
		for_each_placeholder(
		    a_text, [&](std::string_view a_between) { out += a_form.words(a_between); },
		    [&](std::string_view a_part) {
			    // The first part of that name counts when a pattern repeats one. For no_match with
			    // the message "no match for Jump", the part rest has index 0, and "no event named
			    // <rest>" ends in "Jump". A part the pattern lacks gives parts.size(), and one
			    // past the kept fields an index beyond field_count; both are written as words.
			    const auto at = std::find(parts.begin(), parts.end(), a_part);
			    const auto index = static_cast<std::size_t>(at - parts.begin());
			    out += index < found.field_count ? a_form.field(found.fields[index]) : a_form.words(a_part);
		    });
		return out;
	}

	bool match_line(std::string_view a_level, std::string_view a_message, LineMatch& a_out) noexcept
	{
		// The group and the slot are both taken from the message's beginning, so usually only a
		// few patterns are compared. The level plays no part here: a line that fits a pattern gets
		// its kind whatever its level.
		const auto& group = table().groups[static_cast<std::size_t>(group_of(a_message))];
		const auto slot = slot_of(a_message);
		for (auto at = group.begin[slot]; at < group.begin[slot + 1]; ++at) {
			if (match(group.patterns[group.order[at]], a_message, a_out)) {
				return true;
			}
		}
		// Reached only when no pattern fitted, so a critical "load failed: ..." line is still
		// load_failed. Any other critical text becomes fatal with the entire message as its one
		// field. A line of another level is reported as unknown by false, with a_out untouched.
		if (a_level == "critical") {
			a_out.kind = fatal;
			a_out.fields[0] = a_message;
			a_out.field_count = 1;
			return true;
		}
		return false;
	}
} // namespace tcmwd::check
