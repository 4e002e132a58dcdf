/*
 * Answers the host's two calls: the first describes the plugin and judges the runtime, the second
 * brings the plugin up. Each entry point is a noexcept shell around an inner function that may
 * throw; it turns an exception into a log line and a false return, since one that escaped would
 * end the process.
 */
#include "Exports.h"

#include <exception>

#include "Hooks/Install.h"
#include "Log.h"
#include "PluginVersion.h"
#include "REL/Module.h"
#include "REL/ModuleMessages.h"
#include "SKSE/API.h"
#include "SKSE/Logger.h"
#include "SKSE/MinimumVersions.h"
#include "SKSE/StartLines.h"

namespace
{
	bool Query(const SKSE::QueryInterface* a_skse, SKSE::PluginInfo* a_info)
	{
		// Filled before any check: the host reads the record whatever the answer.
		if (a_info) {
			a_info->infoVersion = SKSE::PluginInfo::kVersion;
			a_info->name = Plugin::NAME;
			a_info->version = Plugin::VERSION.pack();
		}

		if (!a_skse) {
			SKSE::log::critical("query interface is null, marking as incompatible");
			return false;
		}
		if (a_skse->IsEditor()) {
			SKSE::log::critical("Loaded in editor, marking as incompatible");
			return false;
		}

		const auto version = a_skse->RuntimeVersion();
		if (SKSE::unmet_minimum(REL::Module::instance().runtime(), version)) {
			SKSE::log::critical("{}", REL::messages::unsupported_runtime(version));
			return false;
		}
		return true;
	}

	void Load(const SKSE::LoadInterface* a_skse)
	{
		REL::Module::reset();
		const auto notes = InitializeLog();

		SKSE::log::start::version(Plugin::NAME, Plugin::VERSION);
		// The notes were gathered before the log file was open, so they are carried here and told
		// once opening has been tried.
		SKSE::log::start::folder_notes(notes);

		SKSE::Init(a_skse);
		// Hooks come last, so that a failure in them finds the log already set up and is told
		// there by SKSEPlugin_Load.
		Hooks::Install();
	}
} // namespace

bool SKSEPlugin_Query(const SKSE::QueryInterface* a_skse, SKSE::PluginInfo* a_info) noexcept
{
	try {
		return Query(a_skse, a_info);
	} catch (const std::exception& e) {
		SKSE::log::critical("query failed, marking as incompatible: {}", e.what());
	} catch (...) {
		SKSE::log::critical("query failed, marking as incompatible");
	}
	return false;
}

bool SKSEPlugin_Load(const SKSE::LoadInterface* a_skse) noexcept
{
	try {
		Load(a_skse);
		return true;
	} catch (const std::exception& e) {
		SKSE::log::start::load_failed(e.what());
	} catch (...) {
		SKSE::log::start::load_failed("unknown failure");
	}
	return false;
}
