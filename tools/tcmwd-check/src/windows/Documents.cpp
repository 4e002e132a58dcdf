#include "Documents.h"

#include <windows.h>
// shlobj.h and knownfolders.h need the declarations of windows.h.
#include <knownfolders.h>
#include <shlobj.h>

namespace tcmwd::check
{
	std::optional<std::filesystem::path> documents_folder()
	{
		PWSTR text = nullptr;
		const auto result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &text);
		std::optional<std::filesystem::path> folder;
		if (result == S_OK && text) {
			folder = std::filesystem::path{text};
		}
		if (text) {
			CoTaskMemFree(text);
		}
		return folder;
	}
} // namespace tcmwd::check
