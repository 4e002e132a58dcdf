/*
 * Converts text between UTF-16 and either UTF-8 or the system's ANSI code page. Each conversion
 * calls Windows twice, once to measure and once to fill a string of that size, and a failure comes
 * back as nullopt.
 */
#include "REL/Unicode.h"

#include <windows.h>

namespace REL
{
	namespace
	{
		std::optional<std::string> narrow(UINT a_codePage, DWORD a_flags, std::wstring_view a_text)
		{
			// Windows treats a length of 0 as an error, so empty text is answered here and stays
			// distinct from a failure.
			if (a_text.empty()) {
				return std::string{};
			}
			const auto length = static_cast<int>(a_text.size());
			const int needed =
			    ::WideCharToMultiByte(a_codePage, a_flags, a_text.data(), length, nullptr, 0, nullptr, nullptr);
			if (needed <= 0) {
				return std::nullopt;
			}
			std::string result(static_cast<std::size_t>(needed), '\0');
			// The length is passed explicitly, so neither pass needs or counts a terminator: L"é"
			// in UTF-8 measures 2 and must also write 2.
			if (::WideCharToMultiByte(a_codePage, a_flags, a_text.data(), length, result.data(), needed, nullptr,
			                          nullptr) != needed) {
				return std::nullopt;
			}
			return result;
		}

		std::optional<std::wstring> widen(UINT a_codePage, DWORD a_flags, std::string_view a_text)
		{
			if (a_text.empty()) {
				return std::wstring{};
			}
			const auto length = static_cast<int>(a_text.size());
			const int needed = ::MultiByteToWideChar(a_codePage, a_flags, a_text.data(), length, nullptr, 0);
			if (needed <= 0) {
				return std::nullopt;
			}
			std::wstring result(static_cast<std::size_t>(needed), L'\0');
			if (::MultiByteToWideChar(a_codePage, a_flags, a_text.data(), length, result.data(), needed) != needed) {
				return std::nullopt;
			}
			return result;
		}
	} // namespace

	std::optional<std::string> utf16_to_utf8(std::wstring_view a_text)
	{
		// With this flag an unpaired surrogate fails the conversion instead of becoming a
		// replacement character.
		return narrow(CP_UTF8, WC_ERR_INVALID_CHARS, a_text);
	}
	std::optional<std::wstring> utf8_to_utf16(std::string_view a_text)
	{
		return widen(CP_UTF8, MB_ERR_INVALID_CHARS, a_text);
	}
	std::optional<std::wstring> acp_to_utf16(std::string_view a_text)
	{
		return widen(CP_ACP, MB_ERR_INVALID_CHARS, a_text);
	}

	std::optional<std::string> utf16_to_acp(std::wstring_view a_text)
	{
		// Characters the code page cannot represent make the conversion fail instead of turning into '?'.
		if (a_text.empty()) {
			return std::string{};
		}
		// Windows rejects this output flag for CP_UTF8, so the shared helper passes null and this
		// function makes its own two calls.
		BOOL defaulted = FALSE;
		const auto length = static_cast<int>(a_text.size());
		const int needed = ::WideCharToMultiByte(CP_ACP, 0, a_text.data(), length, nullptr, 0, nullptr, &defaulted);
		// The measuring pass already sets the flag, so unsuitable text is refused before a buffer
		// is allocated.
		if (needed <= 0 || defaulted) {
			return std::nullopt;
		}
		std::string result(static_cast<std::size_t>(needed), '\0');
		::WideCharToMultiByte(CP_ACP, 0, a_text.data(), length, result.data(), needed, nullptr, &defaulted);
		if (defaulted) {
			return std::nullopt;
		}
		return result;
	}
} // namespace REL
