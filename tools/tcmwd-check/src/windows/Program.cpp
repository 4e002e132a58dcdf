#include "base/Program.h"

#include <windows.h>
// shellapi.h needs the declarations of windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "base/CommandLine.h"
#include "base/Files.h"

namespace tcmwd::check
{
	namespace
	{
		// The longest path the system's wide functions take.
		constexpr std::size_t path_limit = 32768;

		// FOLDERID_Documents, written out so that no GUID library is needed.
		constexpr GUID documents_known_folder{
		    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

		struct TaskMemory
		{
			void operator()(wchar_t* a_text) const noexcept { ::CoTaskMemFree(a_text); }
		};

		// CommandLineToArgvW's list is one block the caller frees with LocalFree.
		struct LocalMemory
		{
			void operator()(wchar_t** a_list) const noexcept { ::LocalFree(a_list); }
		};
	} // namespace

	// The narrow arguments the C runtime hands over are in the system's code page, which cannot hold
	// every letter of a folder's name; the wide command line can.
	std::vector<std::string> program_arguments(int a_argc, char** a_argv)
	{
		int count = 0;
		const std::unique_ptr<wchar_t*, LocalMemory> wide{CommandLineToArgvW(GetCommandLineW(), &count)};
		if (!wide) {
			if (a_argc <= 1 || !a_argv) {
				return {};
			}
			return {a_argv + 1, a_argv + a_argc};
		}
		std::vector<std::string> args;
		for (int i = 1; i < count; ++i) {
			// An unpaired surrogate is no text: it stands as U+FFFD, and no folder has that name.
			args.push_back(utf8(std::filesystem::path{std::wstring{wide.get()[i]}}));
		}
		return mend_quoted_backslash(std::move(args));
	}

	// The user of a wine prefix is a Linux matter: on Windows the Documents folder is the known one.
	std::string user_name()
	{
		return {};
	}

	std::filesystem::path working_folder(std::error_code& a_error)
	{
		return std::filesystem::current_path(a_error);
	}

	std::filesystem::path absolute_as_came(const std::filesystem::path& a_path)
	{
		// "\\?\C:\", "\\.\C:\" and "\\server\share\" are absolute, though the library's port does
		// not know it: made absolute by it, "\\?\Z:\x" would become "Z:\?\Z:\x".
		const auto& name = a_path.native();
		if (name.size() >= 2 && (name[0] == L'\\' || name[0] == L'/') && (name[1] == L'\\' || name[1] == L'/')) {
			return a_path;
		}
		std::error_code error;
		auto absolute = std::filesystem::absolute(a_path, error);
		return error ? a_path : absolute;
	}

	std::optional<std::filesystem::path> documents_folder()
	{
		wchar_t* folder = nullptr;
		const HRESULT result = ::SHGetKnownFolderPath(documents_known_folder, 0, nullptr, &folder);
		const std::unique_ptr<wchar_t, TaskMemory> owned{folder};
		if (!folder || result != S_OK) {
			return std::nullopt;
		}
		return std::filesystem::path{std::wstring{folder}};
	}

	std::optional<std::filesystem::path> program_folder()
	{
		std::wstring name(MAX_PATH, L'\0');
		for (;;) {
			const auto length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
			if (length == 0) {
				return std::nullopt;
			}
			if (length < name.size()) {
				name.resize(length);
				return std::filesystem::path{name}.parent_path();
			}
			if (name.size() >= path_limit) {
				return std::nullopt;
			}
			name.resize(name.size() * 2);
		}
	}
} // namespace tcmwd::check
