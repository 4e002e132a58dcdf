/*
 * Builds the constant version record the host reads, wholly at compile time, so that it stands in
 * the image before any plugin code runs. Name and author are checked against their fields first
 * and then copied into a zeroed record, which is why the copy needs neither a bounds check nor a
 * terminator of its own.
 */
#include "Exports.h"

#include <cstddef>
#include <string_view>

#include "PluginVersion.h"

namespace
{
	// The runtime the record declares itself built for; the address library covers the others.
	constexpr REL::Version compatible_runtime{1, 6, 678, 0};

	template <std::size_t N> constexpr void CopyText(std::string_view a_text, char (&a_field)[N])
	{
		for (std::size_t i = 0; i < a_text.size(); ++i) {
			a_field[i] = a_text[i];
		}
	}

	constexpr bool IsShortAscii(std::string_view a_text, std::size_t a_room)
	{
		// Equality is refused too: a text of N characters in a field of N would leave no room for
		// the ending zero.
		if (a_text.size() >= a_room) {
			return false;
		}
		for (const char c : a_text) {
			if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
				return false;
			}
		}
		return true;
	}

	static_assert(IsShortAscii(Plugin::NAME, SKSE::PluginVersionData::kNameLength));
	static_assert(IsShortAscii(Plugin::AUTHOR, SKSE::PluginVersionData::kAuthorLength));

	constexpr SKSE::PluginVersionData MakeVersionData()
	{
		SKSE::PluginVersionData data{};
		data.dataVersion = SKSE::PluginVersionData::kVersion;
		data.pluginVersion = Plugin::VERSION.pack();
		CopyText(Plugin::NAME, data.pluginName);
		CopyText(Plugin::AUTHOR, data.author);
		data.structureIndependence = SKSE::PluginVersionData::kNoStructureUse;
		data.addressIndependence = SKSE::PluginVersionData::kAddressLibrary;
		data.compatibleVersions[0] = compatible_runtime.pack();
		return data;
	}
} // namespace

constinit const SKSE::PluginVersionData SKSEPlugin_Version = MakeVersionData();
