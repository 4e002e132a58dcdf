/*
 * Renders a finished report as lines of text or as one JSON object, built piece by piece with fmt
 * and returned as a string. The text form shows the findings alone; the JSON form writes its keys
 * in a fixed order, with null where an optional value is absent. Texts pass through json_string,
 * which adds the quotes, while numbers and booleans are written bare. Commas are part of the
 * literals, so a new key needs its own, and "findings" stays last without one.
 */
#include "Output.h"

#include <fmt/format.h>

namespace tcmwd::check
{
	namespace
	{
		// A JSON string literal; texts are UTF-8 and pass through, control characters are escaped.
		[[nodiscard]] std::string json_string(std::string_view a_text)
		{
			std::string out{"\""};
			for (const char c : a_text) {
				switch (c) {
				case '"':
					out += "\\\"";
					break;
				case '\\':
					out += "\\\\";
					break;
				case '\n':
					out += "\\n";
					break;
				case '\r':
					out += "\\r";
					break;
				case '\t':
					out += "\\t";
					break;
				default:
					if (static_cast<unsigned char>(c) < 0x20) {
						out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
					} else {
						out.push_back(c);
					}
				}
			}
			out.push_back('"');
			return out;
		}

		template <class T> [[nodiscard]] std::string optional_json_string(const std::optional<T>& a_value)
		{
			// An absent value gives the bare word null and an empty text gives a pair of quotes,
			// so a tool can tell them apart.
			return a_value ? json_string(*a_value) : std::string{"null"};
		}

		// What the look at the game's code found, per patch.
		[[nodiscard]] std::string code_json(const CodeCheck& a_code)
		{
			// The result is a whole member with its indent and trailing comma, so another member
			// must follow it, as "log_file" does in format_json.
			std::string out = "  \"game_code\": {\n";
			out += fmt::format("    \"not_checked\": {},\n", optional_json_string(a_code.not_checked));
			out += "    \"patches\": [";
			for (std::size_t i = 0; i < a_code.patches.size(); ++i) {
				const auto& patch = a_code.patches[i];
				// Each item brings its separator in front, so the last one leaves no trailing
				// comma. Doubled braces are fmt's way to write a single one.
				out += fmt::format(
				    "{}\n      {{\"patch\": {}, \"what\": {}, \"verdict\": {}, \"at\": {}, "
				    "\"finding\": {}, \"bytes\": {}, \"holder\": {}, \"not_checked_because\": {}, "
				    "\"text\": {}}}",
				    i == 0 ? "" : ",", patch.number, json_string(patch.what), json_string(verdict_name(patch.verdict)),
				    json_string(patch.place), json_string(patch.finding), json_string(patch.bytes),
				    optional_json_string(patch.holder),
				    patch.gap == OfflineGap::none ? std::string{"null"} : json_string(gap_name(patch.gap)),
				    json_string(patch.text));
			}
			// An empty list closes at once as []; otherwise the bracket gets a line of its own.
			out += a_code.patches.empty() ? "]\n" : "\n    ]\n";
			out += "  },\n";
			return out;
		}
	} // namespace

	std::string format_text(const CheckReport& a_report)
	{
		std::string out;
		for (const auto& finding : a_report.findings) {
			out += fmt::format("[{}] {}: {}", severity_name(finding.severity), finding.subject, finding.text);
			// The full stop before the remedy is added here; a text that already ended in one
			// would show two.
			if (!finding.remedy.empty()) {
				out += fmt::format(". To fix: {}", finding.remedy);
			}
			out.push_back('\n');
		}
		return out;
	}

	std::string format_json(const CheckReport& a_report, std::string_view a_foundBy)
	{
		// Kept in a variable because the view passed to json_string points into it. u8string gives
		// UTF-8 on every system, and the cast changes only the character type.
		const auto folder = a_report.folder.u8string();
		std::string out = "{\n";
		out += fmt::format("  \"folder\": {},\n",
		                   json_string({reinterpret_cast<const char*>(folder.data()), folder.size()}));
		// For a folder the player named the key is left out, not written as null.
		if (!a_foundBy.empty()) {
			out += fmt::format("  \"found_by\": {},\n", json_string(a_foundBy));
		}
		out += fmt::format("  \"executable\": {},\n", optional_json_string(a_report.executable));
		out += fmt::format("  \"product_version\": {},\n", optional_json_string(a_report.product_version_text));
		out += fmt::format("  \"version\": {},\n",
		                   a_report.version ? json_string(a_report.version->to_string(".")) : std::string{"null"});
		out += fmt::format("  \"runtime\": {},\n",
		                   a_report.runtime ? json_string(runtime_code(*a_report.runtime)) : std::string{"null"});
		// The id results belong to the report but are written inside the library object, so
		// without a library they are left out with it.
		if (a_report.library) {
			const auto& library = *a_report.library;
			out += "  \"address_library\": {\n";
			out += fmt::format("    \"file\": {},\n", json_string(library.relative));
			out += fmt::format("    \"status\": {},\n", json_string(library_status_name(library.status)));
			out += fmt::format("    \"plugin_message\": {},\n", json_string(library.plugin_message));
			out += fmt::format("    \"entries\": {},\n", library.table.size());
			out += fmt::format("    \"ids_checked\": {},\n", a_report.ids_checked);
			out += "    \"missing_ids\": [";
			for (std::size_t i = 0; i < a_report.missing_ids.size(); ++i) {
				const auto& missing = a_report.missing_ids[i];
				out += fmt::format("{}\n      {{\"id\": {}, \"what\": {}, \"needed_at\": {}}}", i == 0 ? "" : ",",
				                   missing.id, json_string(missing.entry.what),
				                   json_string(id_use_name(missing.entry.use)));
			}
			out += a_report.missing_ids.empty() ? "]\n" : "\n    ]\n";
			out += "  },\n";
		} else {
			out += "  \"address_library\": null,\n";
		}
		out += fmt::format("  \"would_start\": {},\n", a_report.would_start() ? "true" : "false");
		// Three outcomes: null when there is no code check or it reached no answer, otherwise true
		// or false. The outer test below asks whether there is an answer, the inner one what it
		// is.
		const auto fits = a_report.code ? a_report.code->fits() : std::nullopt;
		out += fmt::format("  \"code_fits\": {},\n", fits ? (*fits ? "true" : "false") : "null");
		out += a_report.code ? code_json(*a_report.code) : std::string{"  \"game_code\": null,\n"};
		out += fmt::format("  \"log_file\": {},\n",
		                   a_report.log_file.empty() ? std::string{"null"} : json_string(a_report.log_file));
		out += fmt::format("  \"proton_log_file\": {},\n", optional_json_string(a_report.proton_log_file));
		out += "  \"findings\": [";
		for (std::size_t i = 0; i < a_report.findings.size(); ++i) {
			const auto& finding = a_report.findings[i];
			out += fmt::format("{}\n    {{\"subject\": {}, \"severity\": {}, \"text\": {}, \"remedy\": {}}}",
			                   i == 0 ? "" : ",", json_string(finding.subject),
			                   json_string(severity_name(finding.severity)), json_string(finding.text),
			                   json_string(finding.remedy));
		}
		// An empty list needs no case of its own here, since a line break between the brackets is
		// valid JSON. check_found relies on the final newline: it removes the last character
		// before joining objects.
		out += "\n  ]\n}\n";
		return out;
	}
} // namespace tcmwd::check
