#pragma once

// The whole compatibility check of one game folder: what the plugin would find there at start-up,
// step by step, and whether it would start.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CodeCheck.h"
#include "Hooks/PluginIds.h"
#include "LibraryCheck.h"
#include "REL/Version.h"

namespace tcmwd::check
{
	struct CheckOptions
	{
		std::filesystem::path folder;
		std::optional<std::string> executable; // a renamed executable, as SKSE_RUNTIME would name it
	};

	enum class Severity : std::uint8_t
	{
		ok,
		note,    // worth knowing; the plugin starts all the same
		problem, // the plugin would not start, or would end the game
	};

	// One line of the report.
	struct Finding
	{
		std::string subject;
		Severity severity{Severity::ok};
		std::string text;
		std::string remedy; // what to do about it; empty when nothing needs doing
		// A problem that leaves the plugin starting all the same (a patch it would leave alone).
		bool starts_anyway{false};
	};

	struct MissingId
	{
		std::uint64_t id{0};
		Hooks::PluginId entry;
	};

	struct CheckReport
	{
		std::filesystem::path folder;
		std::optional<std::string> executable; // the file name found
		std::optional<std::string> product_version_text;
		std::optional<REL::Version> version;
		std::optional<REL::Runtime> runtime;
		std::optional<LibraryResult> library;
		std::size_t ids_checked{0};
		std::vector<MissingId> missing_ids;
		std::string log_file;
		std::optional<std::string> proton_log_file;
		std::vector<Finding> findings;
		std::optional<CodeCheck> code; // absent when the executable's version could not be read

		[[nodiscard]] bool would_start() const noexcept;
		// It would start and nothing else stands in the way: no problem at all.
		[[nodiscard]] bool all_clear() const noexcept;
	};

	[[nodiscard]] CheckReport run_check(const CheckOptions& a_options);

	// "Special Edition" and so on.
	[[nodiscard]] std::string_view runtime_name(REL::Runtime a_runtime) noexcept;
	[[nodiscard]] std::string_view runtime_code(REL::Runtime a_runtime) noexcept;
	[[nodiscard]] std::string_view severity_name(Severity a_severity) noexcept;
	[[nodiscard]] std::string_view library_status_name(LibraryStatus a_status) noexcept;
	[[nodiscard]] std::string_view id_use_name(Hooks::IdUse a_use) noexcept;
} // namespace tcmwd::check
