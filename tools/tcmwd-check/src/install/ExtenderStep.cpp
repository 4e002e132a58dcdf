#include "install/Checker.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "REL/GameNames.h"
#include "REL/ModuleMessages.h"
#include "SKSE/MinimumVersions.h"
#include "base/Files.h"
#include "base/Utf8.h"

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
			if (a_name.size() <= a_prefix.size() + 4 ||
			    !same_ignoring_case(a_name.substr(0, a_prefix.size()), a_prefix) ||
			    !same_ignoring_case(a_name.substr(a_name.size() - 4), ".dll")) {
				return std::nullopt;
			}
			const auto middle = a_name.substr(a_prefix.size(), a_name.size() - a_prefix.size() - 4);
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
			std::string names;
			for (std::size_t i = 0; i < shown; ++i) {
				names += fmt::format("{}{} (for game version {})", i == 0 ? "" : ", ", visible_field(list[i]),
				                     *extender_library_version(list[i], a_prefix));
			}
			if (list.size() > shown) {
				names += fmt::format(" and {} more", list.size() - shown);
			}
			return fmt::format("; the folder holds {}: the script extender is made for another game version "
			                   "(after a game update it is the first thing to break)",
			                   names);
		}
	} // namespace

	std::string extender_library(REL::Runtime a_runtime, const REL::Version& a_version)
	{
		const auto prefix =
		    a_runtime == REL::Runtime::VR ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
		return fmt::format("{}{}_{}_{}.dll", prefix, a_version.major(), a_version.minor(), a_version.patch());
	}

	void Checker::check_runtime()
	{
		const auto runtime = *_report.runtime;
		const auto& version = *_report.version;
		if (const auto* minimum = SKSE::unmet_minimum(runtime, version)) {
			add("runtime", Severity::problem,
			    fmt::format("{} {} is older than {}, the oldest the plugin supports: the script extender "
			                "would not load the plugin (\"{}\")",
			                runtime_name(runtime), version.to_string("."), minimum->version.to_string("."),
			                REL::messages::unsupported_runtime(version)),
			    "update the game");
			return;
		}
		add("runtime", Severity::ok, std::string{runtime_name(runtime)});
	}

	// The script extender's files beside the executable.
	ScriptExtender Checker::find_script_extender() const
	{
		const auto runtime = *_report.runtime;
		const bool vr = runtime == REL::Runtime::VR;
		const auto loaderName = vr ? REL::game::vr_extender_loader : REL::game::se_extender_loader;
		const auto prefix = vr ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
		ScriptExtender extender;
		extender.runtime_library = extender_library(runtime, *_report.version);
		if (find_ignoring_case(_options.folder, loaderName)) {
			extender.loader = std::string{loaderName};
		}
		extender.runtime_library_present = find_ignoring_case(_options.folder, extender.runtime_library).has_value();
		std::error_code error;
		for (std::filesystem::directory_iterator it{_options.folder, error}, end; !error && it != end;
		     it.increment(error)) {
			const auto name = utf8(it->path().filename());
			if (extender_library_version(name, prefix) && !same_ignoring_case(name, extender.runtime_library)) {
				extender.other_libraries.push_back(name);
			}
		}
		std::sort(extender.other_libraries.begin(), extender.other_libraries.end());
		return extender;
	}

	void Checker::check_script_extender()
	{
		const auto runtime = *_report.runtime;
		const auto& version = *_report.version;
		const bool vr = runtime == REL::Runtime::VR;
		const auto loaderName = vr ? REL::game::vr_extender_loader : REL::game::se_extender_loader;
		const auto prefix = vr ? REL::game::vr_extender_prefix : REL::game::se_extender_prefix;
		const auto extender = find_script_extender();
		_report.script_extender = extender;

		const auto get = fmt::format("install the script extender's build for {} {} in the game's folder, "
		                             "beside {}, and start the game with {}",
		                             runtime_name(runtime), version.to_string("."), *_report.executable, loaderName);
		if (extender.runtime_library_present && extender.loader) {
			add("script extender", Severity::ok, fmt::format("{} and {}", loaderName, extender.runtime_library));
			return;
		}
		std::vector<std::string_view> missing;
		if (!extender.runtime_library_present) {
			missing.push_back(extender.runtime_library);
		}
		if (!extender.loader) {
			missing.push_back(loaderName);
		}
		if (extender.runtime_library_present) {
			add("script extender", Severity::problem,
			    fmt::format("{} is here but {} is not: the script extender cannot be started, and without it "
			                "the plugin never loads",
			                extender.runtime_library, loaderName),
			    get);
			static_cast<void>(say_misplaced("script extender", missing, true));
			return;
		}
		add("script extender", Severity::problem,
		    fmt::format("{} is not in the game folder{}{}: without the script extender the plugin never loads",
		                extender.runtime_library, extender.loader ? "" : fmt::format(", nor is {}", loaderName),
		                other_libraries_words(extender, prefix)),
		    get);
		static_cast<void>(say_misplaced("script extender", missing, true));
	}
} // namespace tcmwd::check
