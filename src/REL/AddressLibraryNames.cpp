#include "REL/AddressLibraryNames.h"

#include <fmt/format.h>

namespace REL
{
	std::string address_library_path(Runtime a_runtime, const Version& a_version)
	{
		const auto version = a_version.to_string("-");
		switch (a_runtime) {
		case Runtime::AE:
			return fmt::format("Data/SKSE/Plugins/versionlib-{}.bin", version);
		case Runtime::VR:
			return fmt::format("Data/SKSE/Plugins/version-{}.csv", version);
		case Runtime::SE:
			break;
		}
		return fmt::format("Data/SKSE/Plugins/version-{}.bin", version);
	}

	std::wstring shared_section_name(const Version& a_version)
	{
		return L"TandemCueMenderWrightlyDovenOffsets-v2-" + a_version.to_wstring(L"-");
	}
} // namespace REL
