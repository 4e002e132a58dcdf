/*
 * Turns the game's runtime and version into report lines: one on whether the plugin supports them,
 * and one on whether the script extender's loader and runtime library are both in the game folder.
 * The folder is looked through first and the result kept in the findings; the line is then worded
 * from it. When either file is missing, the line also gets a remedy and goes through the search
 * for misplaced files. Library names found for other versions are checked once on collection, and
 * the wording relies on that.
 */
#include "install/ExtenderStep.h"

#include <algorithm>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "REL/ModuleMessages.h"
#include "SKSE/MinimumVersions.h"
#include "base/Files.h"
#include "base/Utf8.h"
#include "base/Words.h"

namespace tcmwd::check
{
	namespace
	{
		// Runtime libraries of the script extender named when the game's is missing.
		constexpr std::size_t extender_libraries_named = 3;

		// "1_6_640" from a runtime library's name, or absent when the name is no runtime library's.
		[[nodiscard]] std::optional<std::string> extender_library_version(std::string_view a_name,
		                                                                  std::string_view a_prefix)
		{
			// The length test comes first: it keeps both substr calls in range and leaves at least
			// one character between prefix and extension.
			if (a_name.size() <= a_prefix.size() + 4 ||
			    !same_ignoring_case(a_name.substr(0, a_prefix.size()), a_prefix) ||
			    !same_ignoring_case(a_name.substr(a_name.size() - 4), ".dll")) {
				return std::nullopt;
			}
			const auto middle = a_name.substr(a_prefix.size(), a_name.size() - a_prefix.size() - 4);
			// Exactly two underscores and otherwise digits: "1_6_640" passes and becomes
			// "1.6.640", while "1_6_640_1" or a middle with letters is turned down.
			if (middle.empty() || middle.find_first_not_of("0123456789_") != std::string_view::npos ||
			    middle.front() == '_' || std::count(middle.begin(), middle.end(), '_') != 2) {
				return std::nullopt;
			}
			std::string version{middle};
			std::replace(version.begin(), version.end(), '_', '.');
			return version;
		}

		// The runtime libraries for other game versions, as the line of a missing one names them.
		[[nodiscard]] std::string other_libraries_words(const ScriptExtender& a_extender, std::string_view a_prefix)
		{
			if (a_extender.other_libraries.empty()) {
				return {};
			}
			const auto& list = a_extender.other_libraries;
			const auto shown = std::min(list.size(), extender_libraries_named);
			std::vector<std::string> named;
			// The version is dereferenced unchecked because find_script_extender keeps only names
			// that gave one with this same prefix; a list filled any other way would break that.
			for (std::size_t i = 0; i < shown; ++i) {
				named.push_back(fmt::format("{} (for game version {})", visible_field(list[i]),
				                            *extender_library_version(list[i], a_prefix)));
			}
			// With five libraries, three are named and the remaining two are passed on as a count.
			const auto names = first_and_more(named, list.size() - shown, comma_list);
			return fmt::format("; the folder holds {}: the script extender is made for another game version "
			                   "(after a game update it is the first thing to break)",
			                   names);
		}
		// The script extender's files beside the executable.
		[[nodiscard]] ScriptExtender find_script_extender(Listings& a_listings, const GameExecutable& a_game)
		{
			const bool vr = a_game.runtime == REL::Runtime::VR;
			const auto loaderName = vr ? REL::game::vr_extender_loader : REL::game::se_extender_loader;
			const auto prefix = vr ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
			ScriptExtender extender;
			extender.runtime_library = extender_library(a_game.runtime, a_game.version);
			if (a_listings.find(loaderName)) {
				extender.loader = std::string{loaderName};
			}
			extender.runtime_library_present = a_listings.find(extender.runtime_library).has_value();
			// The wanted library is left out whatever its case, so the list holds only libraries
			// for other versions.
			for (const auto& entry : a_listings.folder("").entries()) {
				if (extender_library_version(entry.name, prefix) &&
				    !same_ignoring_case(entry.name, extender.runtime_library)) {
					extender.other_libraries.push_back(entry.name);
				}
			}
			// Sorted as text, so the few names shown don't depend on the listing's order;
			// "1_6_1170" comes before "1_6_640".
			std::sort(extender.other_libraries.begin(), extender.other_libraries.end());
			return extender;
		}
	} // namespace

	ReportLine check_runtime(const GameExecutable& a_game)
	{
		const auto runtime = a_game.runtime;
		const auto& version = a_game.version;
		// A null result means that no minimum is unmet, which gives the ok line below.
		if (const auto* minimum = SKSE::unmet_minimum(runtime, version)) {
			return {"runtime", Severity::problem,
			        fmt::format("{} {} is older than {}, the oldest the plugin supports: the script extender "
			                    "would not load the plugin (\"{}\")",
			                    runtime_name(runtime), version.to_string("."), minimum->version.to_string("."),
			                    REL::messages::unsupported_runtime(version)),
			        "update the game"};
		}
		return {"runtime", Severity::ok, std::string{runtime_name(runtime)}};
	}

	ExtenderFindings check_script_extender(Listings& a_listings, MisplacedSearch& a_search,
	                                       const GameExecutable& a_game)
	{
		const auto runtime = a_game.runtime;
		const auto& version = a_game.version;
		const bool vr = runtime == REL::Runtime::VR;
		const auto loaderName = vr ? REL::game::vr_extender_loader : REL::game::se_extender_loader;
		const auto prefix = vr ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
		ExtenderFindings out;
		out.extender = find_script_extender(a_listings, a_game);
		const auto& extender = out.extender;

		// Built before the outcome is known, but used only as the remedy of a problem line.
		const auto get = fmt::format("install the script extender's build for {} {} in the game's folder, "
		                             "beside {}, and start the game with {}",
		                             runtime_name(runtime), version.to_string("."), a_game.name, loaderName);
		// Libraries for other versions don't matter once both files are here.
		if (extender.runtime_library_present && extender.loader) {
			out.lines.push_back(
			    {"script extender", Severity::ok, fmt::format("{} and {}", loaderName, extender.runtime_library)});
			return out;
		}
		// These are views into out.extender, so its strings must stay unchanged until
		// add_misplaced has run.
		std::vector<std::string_view> missing;
		if (!extender.runtime_library_present) {
			missing.push_back(extender.runtime_library);
		}
		if (!extender.loader) {
			missing.push_back(loaderName);
		}
		ReportLine line{"script extender", Severity::problem, {}, get};
		// Both files present has already returned, so a library that is here means the loader is
		// the missing one. The other branch covers a missing library, with or without its loader.
		if (extender.runtime_library_present) {
			line.text = fmt::format("{} is here but {} is not: the script extender cannot be started, and without it "
			                        "the plugin never loads",
			                        extender.runtime_library, loaderName);
		} else {
			line.text =
			    fmt::format("{} is not in the game folder{}{}: without the script extender the plugin never loads",
			                extender.runtime_library, extender.loader ? "" : fmt::format(", nor is {}", loaderName),
			                other_libraries_words(extender, prefix));
		}
		// Takes the line and the misplaced findings together, so it must run before the line is
		// moved into the results.
		static_cast<void>(add_misplaced(line, a_search, "script extender", missing, true, a_game.name, out.misplaced));
		out.lines.push_back(std::move(line));
		return out;
	}
} // namespace tcmwd::check
