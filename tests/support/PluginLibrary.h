#pragma once

// Address library files holding the ids the plugin resolves, for the test beds of the plugin and of
// the checker alike: what differs between them, the offset each id is given (the simulated
// engine's own, or made up), is the caller's.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "Hooks/PluginId.h"
#include "REL/AddressLibrary.h"
#include "REL/Version.h"

namespace tcmwd::test
{
	// The offset an id is given: its row of Hooks::plugin_ids, and the row's index there.
	using IdOffset = std::function<std::uint64_t(const Hooks::PluginId& a_row, std::size_t a_index)>;

	// Every id the plugin resolves under the runtime but those omitted, sorted by id.
	[[nodiscard]] std::vector<REL::AddressEntry> plugin_library_entries(REL::Runtime a_runtime,
	                                                                    const IdOffset& a_offset,
	                                                                    const std::vector<std::uint64_t>& a_omit = {});

	// The entries as the runtime's address library file: the binary table of the Special and
	// Anniversary Editions, VR's text table. Its folders are made.
	void write_plugin_library(const std::filesystem::path& a_file, REL::Runtime a_runtime,
	                          const REL::Version& a_version, std::span<const REL::AddressEntry> a_entries);
} // namespace tcmwd::test
