/*
 * Turns the plugin's id table into an address library file for tests. Entries come first, one for
 * each id in use under a runtime, with offsets from the caller's function; the writer then picks
 * the file form by runtime. Callers can change the entries between the two steps.
 */
#include "PluginLibrary.h"

#include <algorithm>

#include "AddressLibraryWriter.h"
#include "Hooks/PluginIds.h"
#include "REL/AddressLibraryNames.h"
#include "TestData.h"

namespace tcmwd::test
{
	std::vector<REL::AddressEntry> plugin_library_entries(REL::Runtime a_runtime, const IdOffset& a_offset,
	                                                      const std::vector<std::uint64_t>& a_omit)
	{
		std::vector<REL::AddressEntry> entries;
		for (std::size_t i = 0; i < Hooks::plugin_ids.size(); ++i) {
			const auto& row = Hooks::plugin_ids[i];
			const auto id = row.for_runtime(a_runtime);
			// A row with id 0 is skipped, yet i still counts it, so a_offset gets the row's place
			// in plugin_ids and not its place in entries.
			if (id != 0 && std::find(a_omit.begin(), a_omit.end(), id) == a_omit.end()) {
				entries.push_back({id, a_offset(row, i)});
			}
		}
		std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
		return entries;
	}

	void write_plugin_library(const std::filesystem::path& a_file, REL::Runtime a_runtime,
	                          const REL::Version& a_version, std::span<const REL::AddressEntry> a_entries)
	{
		std::filesystem::create_directories(a_file.parent_path());
		if (a_runtime == REL::Runtime::VR) {
			const auto text = write_csv_library(a_version.to_string("."), a_entries);
			write_file(a_file, text.data(), text.size());
		} else {
			const auto bytes = write_binary_library(REL::address_library_format(a_runtime), a_version, a_entries);
			write_file(a_file, bytes.data(), bytes.size());
		}
	}
} // namespace tcmwd::test
