#include "Program.h"

#include <windows.h>
// shellapi.h needs the declarations of windows.h.
#include <shellapi.h>

namespace tcmwd::check
{
	namespace
	{
		// The longest path the system's wide functions take.
		constexpr std::size_t path_limit = 32768;

		[[nodiscard]] std::string utf8(const wchar_t* a_text)
		{
			const auto text = std::filesystem::path{a_text}.u8string();
			return {reinterpret_cast<const char*>(text.data()), text.size()};
		}
	} // namespace

	// The narrow arguments the C runtime hands over are in the system's code page, which cannot hold
	// every letter of a folder's name; the wide command line can.
	std::vector<std::string> program_arguments(int a_argc, char** a_argv)
	{
		int count = 0;
		auto** wide = CommandLineToArgvW(GetCommandLineW(), &count);
		if (!wide) {
			if (a_argc <= 1 || !a_argv) {
				return {};
			}
			return {a_argv + 1, a_argv + a_argc};
		}
		std::vector<std::string> args;
		for (int i = 1; i < count; ++i) {
			args.push_back(utf8(wide[i]));
		}
		LocalFree(wide);
		return args;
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
