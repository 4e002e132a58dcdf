/*
 * Turns a finished CheckReport into text for players and JSON for tools. The text form walks the
 * findings alone. The JSON form builds one object from the whole report, with helpers that each
 * turn one part of it into a value. The helpers keep one rule: what was not found becomes null, or
 * an empty array for a list, so a reader of the JSON can count on the key being there. Nothing
 * here judges or changes the report; the functions only read it, so they can be called in either
 * order.
 */
#include "install/Report.h"

#include <fmt/format.h>

#include "base/Files.h"
#include "base/JsonText.h"
#include "base/Utf8.h"

namespace tcmwd::check
{
	namespace
	{
		using Json = nlohmann::ordered_json;

		// Both arms are spelled out as Json because a conditional needs one common type, and a
		// plain value and nullptr have none.
		template <class T> [[nodiscard]] Json optional_json(const std::optional<T>& a_value)
		{
			return a_value ? Json(*a_value) : Json(nullptr);
		}

		// A path as text, and where it is not valid text, its name as the system holds it.
		void put_path(Json& a_object, const std::string& a_key, const std::filesystem::path& a_path)
		{
			// The readable text is written in every case. The extra key, such as "folder_hex",
			// appears only when that text cannot stand for the path exactly, so its presence tells
			// a tool which of the two to use.
			a_object[a_key] = utf8(a_path);
			if (!is_valid_text(a_path)) {
				a_object[a_key + "_hex"] = raw_hex(a_path);
			}
		}

		// Null as a whole when no script extender was found. When one was found without its
		// loader, the object is there and only "loader" is null.
		[[nodiscard]] Json script_extender_json(const std::optional<ScriptExtender>& a_extender)
		{
			if (!a_extender) {
				return nullptr;
			}
			return Json{{"loader", optional_json(a_extender->loader)},
			            {"runtime_library", a_extender->runtime_library},
			            {"runtime_library_present", a_extender->runtime_library_present},
			            {"other_runtime_libraries", a_extender->other_libraries}};
		}

		// The mod a file of Data comes from under a mod manager; null for the real Data.
		[[nodiscard]] Json data_mod_json(const std::optional<DataFile>& a_file)
		{
			// Two absences end in the same null: no file was found, or a file was found that
			// belongs to no mod.
			return a_file && a_file->mod ? Json(*a_file->mod) : Json(nullptr);
		}

		// An empty array, not null, when there is no file, so a reader can loop over "hides"
		// without testing it first.
		[[nodiscard]] Json data_hides_json(const std::optional<DataFile>& a_file)
		{
			return a_file ? Json(a_file->hides) : Json::array();
		}

		// What the plugin's file is, the version it declares when it is the plugin, and under a mod
		// manager the mod it comes from.
		[[nodiscard]] Json plugin_file_json(const CheckReport& a_report)
		{
			const auto& file = a_report.plugin;
			return Json{{"status", plugin_file_status_name(file.status)},
			            {"version", file.version ? Json(file.version->to_string(".")) : Json(nullptr)},
			            {"mod", data_mod_json(a_report.plugin_file)},
			            {"hides", data_hides_json(a_report.plugin_file)}};
		}

		[[nodiscard]] Json manager_json(const std::optional<ManagedData>& a_managed)
		{
			if (!a_managed) {
				return nullptr;
			}
			return Json{
			    {"name", a_managed->manager}, {"instance", a_managed->instance}, {"profile", a_managed->profile}};
		}

		// Null when the report holds no library; the missing ids and the other library files are
		// then left out with it, as they are written only inside this object.
		[[nodiscard]] Json library_json(const CheckReport& a_report)
		{
			if (!a_report.library) {
				return nullptr;
			}
			const auto& library = *a_report.library;
			// Started as an array on purpose: a default Json is null, and with no missing id it
			// would be written as null instead of [].
			Json missing = Json::array();
			for (const auto& id : a_report.missing_ids) {
				missing.push_back(
				    Json{{"id", id.id}, {"what", id.entry.what}, {"needed_at", id_use_name(id.entry.use)}});
			}
			Json present = Json::array();
			for (const auto& file : a_report.library_files.nearest) {
				present.push_back(
				    Json{{"file", file.name},
				         {"edition", runtime_code(file.edition)},
				         {"version", file.version.to_string(".")},
				         {"header_version",
				          file.header_version ? Json(file.header_version->to_string(".")) : Json(nullptr)}});
			}
			// "other_files" lists the nearest files, while "other_files_count" comes from the
			// report's own count, not from the length of that list.
			return Json{{"file", library.relative},
			            {"mod", data_mod_json(a_report.library_file)},
			            {"hides", data_hides_json(a_report.library_file)},
			            {"status", library_status_name(library.status())},
			            {"plugin_message", library.findings.message},
			            {"entries", library.table.size()},
			            {"ids_checked", a_report.ids_checked},
			            {"missing_ids", std::move(missing)},
			            {"other_files", std::move(present)},
			            {"other_files_count", a_report.library_files.count}};
		}

		// Each file found where players put it by mistake, with the place the game looks for it.
		[[nodiscard]] Json misplaced_json(const std::vector<Misplacement>& a_misplaced)
		{
			Json files = Json::array();
			for (const auto& entry : a_misplaced) {
				files.push_back(Json{{"what", entry.what},
				                     {"expected", entry.file.expected},
				                     {"found", entry.file.found},
				                     {"place", misplaced_name(entry.file.at)}});
			}
			return files;
		}

		// What the look at the game's code found, per patch; null when it could not look at all.
		[[nodiscard]] Json code_json(const std::optional<CodeCheck>& a_code)
		{
			// Differs from an object whose "not_checked" is filled: null means the report has no
			// code check at all, the filled field that there is one and it gives a reason.
			if (!a_code) {
				return nullptr;
			}
			Json patches = Json::array();
			for (const auto& patch : a_code->patches) {
				// "not_checked_because" is null for a patch with OfflineGap::none, so a reason
				// stands there only when there is a gap to name.
				patches.push_back(Json{
				    {"patch", patch.number()},
				    {"what", std::string{patch.what()}},
				    {"verdict", verdict_name(patch.verdict)},
				    {"at", patch.place},
				    {"finding", finding_name(patch.finding)},
				    {"bytes", patch.bytes},
				    {"holder", optional_json(patch.holder)},
				    {"not_checked_because", patch.gap == OfflineGap::none ? Json(nullptr) : Json(gap_name(patch.gap))},
				    {"text", patch.text}});
			}
			return Json{{"not_checked", optional_json(a_code->not_checked)}, {"patches", std::move(patches)}};
		}
	} // namespace

	// A finding of severity ok about "plugin" with the text "would start" becomes "[ok] plugin:
	// would start". With a remedy, ". To fix: " and the remedy follow on the same line, so a
	// finding's text should not end in a full stop of its own.
	std::string format_text(const CheckReport& a_report)
	{
		std::string out;
		for (const auto& finding : a_report.findings) {
			out += fmt::format("[{}] {}: {}", severity_name(finding.severity), finding.subject, finding.text);
			if (!finding.remedy.empty()) {
				out += fmt::format(". To fix: {}", finding.remedy);
			}
			out.push_back('\n');
		}
		// Applied once to the finished text, so subject, text and remedy are all covered,
		// whichever of them holds a name from the disk.
		return visible_text(out);
	}

	// An ordered_json keeps its keys as they were first set, so the order of the statements below
	// is the order of the fields in the output; moving one moves its field.
	nlohmann::ordered_json report_json(const CheckReport& a_report, std::string_view a_foundBy)
	{
		Json out = Json::object();
		put_path(out, "folder", a_report.folder);
		// Left out altogether when empty, unlike the fields below, which are written as null when
		// they have no value.
		if (!a_foundBy.empty()) {
			out["found_by"] = a_foundBy;
		}
		out["chosen_by"] = a_report.chosen_by;
		out["executable"] = optional_json(a_report.executable);
		out["product_version"] = optional_json(a_report.product_version_text);
		out["version"] = a_report.version ? Json(a_report.version->to_string(".")) : Json(nullptr);
		out["runtime"] = a_report.runtime ? Json(runtime_code(*a_report.runtime)) : Json(nullptr);
		out["script_extender"] = script_extender_json(a_report.script_extender);
		out["address_library"] = library_json(a_report);
		out["installed"] = a_report.installed;
		out["plugin_file"] = plugin_file_json(a_report);
		out["misplaced"] = misplaced_json(a_report.misplaced);
		out["archives"] = a_report.archives;
		out["would_start"] = a_report.would_start();
		// Three answers: true, false, or null. Null covers both a report without a code check and
		// a check whose fits() gives no answer.
		out["code_fits"] = a_report.code ? optional_json(a_report.code->fits()) : Json(nullptr);
		out["game_code"] = code_json(a_report.code);
		out["log_file"] = a_report.log_file.empty() ? Json(nullptr) : Json(a_report.log_file);
		// Goes through put_path like the folder, so a path that is not valid text also gets a
		// "proton_log_file_hex" key.
		if (a_report.proton_log_file) {
			put_path(out, "proton_log_file", *a_report.proton_log_file);
		} else {
			out["proton_log_file"] = nullptr;
		}
		// Under a mod manager: which one (the mod each file comes from is said beside the file).
		out["manager"] = manager_json(a_report.managed);
		Json findings = Json::array();
		for (const auto& finding : a_report.findings) {
			findings.push_back(Json{{"subject", finding.subject},
			                        {"severity", severity_name(finding.severity)},
			                        {"text", finding.text},
			                        {"remedy", finding.remedy}});
		}
		out["findings"] = std::move(findings);
		return out;
	}

	// Serializes the same object report_json gives, so a field added there shows up here as well.
	std::string format_json(const CheckReport& a_report, std::string_view a_foundBy)
	{
		return dump_json(report_json(a_report, a_foundBy));
	}
} // namespace tcmwd::check
