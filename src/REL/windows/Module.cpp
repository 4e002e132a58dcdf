/*
 * Finds the game's executable among the modules loaded in the process and takes its base address,
 * version, runtime and segments from it. Module::init drives this: the file name it settles on
 * serves first for the module handle and then for the version resource, and the segments are read
 * last, from the base address. A missing handle or version ends the process through the report
 * functions.
 */
#include "REL/Module.h"

#include <windows.h>

#include <array>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "REL/GameNames.h"
#include "REL/ModuleMessages.h"
#include "REL/Unicode.h"
#include "SKSE/Report.h"

namespace REL
{
	namespace
	{
		std::string utf8_or_marker(std::wstring_view a_text)
		{
			auto text = utf16_to_utf8(a_text);
			return text ? std::move(*text) : std::string{"<unicode conversion error>"};
		}

	} // namespace

	std::optional<Version> read_product_version(std::wstring_view a_filename)
	{
		const std::wstring name{a_filename};
		DWORD ignored = 0;
		const DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &ignored);
		if (size == 0) {
			return std::nullopt;
		}
		std::vector<std::byte> buffer(size);
		if (!::GetFileVersionInfoW(name.c_str(), 0, size, buffer.data())) {
			return std::nullopt;
		}
		void* value = nullptr;
		UINT length = 0;
		if (!::VerQueryValueW(buffer.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value, &length) ||
		    !value) {
			return std::nullopt;
		}
		// The text points into buffer, so it has to be parsed before this function returns. The
		// length may count the terminator, which the loop strips.
		std::wstring_view text{static_cast<const wchar_t*>(value), length};
		while (!text.empty() && text.back() == L'\0') {
			text.remove_suffix(1);
		}
		return parse_product_version(text);
	}

	bool Module::init()
	{
		const DWORD needed = ::GetEnvironmentVariableW(L"SKSE_RUNTIME", nullptr, 0);
		_filename.resize(needed);
		const DWORD read = ::GetEnvironmentVariableW(L"SKSE_RUNTIME", _filename.data(), needed);
		HMODULE handle = nullptr;
		// The measuring call counts the terminator and the reading call does not: "a.exe" gives 6,
		// then 5. An unset variable gives 0 both times, and the known executable names are tried
		// instead.
		if (read != 0 && read == needed - 1) {
			_filename.resize(read);
			handle = ::GetModuleHandleW(_filename.c_str());
		} else {
			for (const auto name : game::executables) {
				_filename.assign(name.begin(), name.end()); // plain ASCII
				handle = ::GetModuleHandleW(_filename.c_str());
				if (handle) {
					break;
				}
			}
		}
		_file_path = _filename;

		if (!handle) {
			SKSE::report_fatal(messages::no_module_handle(utf8_or_marker(_filename)));
		}
		_base = reinterpret_cast<std::uintptr_t>(handle);

		if (!load_version(true)) {
			return false;
		}
		find_segments();
		return true;
	}

	bool Module::load_version(bool a_failOnError)
	{
		if (const auto version = read_product_version(_file_path)) {
			_version = *version;
			_runtime = runtime_of(*version);
			return true;
		}
		// init passes true, so there this call does not return.
		return SKSE::report_error(messages::no_file_version(utf8_or_marker(_filename)), a_failOnError);
	}

	void Module::find_segments()
	{
		_segments = REL::find_segments(_base);
	}
} // namespace REL
