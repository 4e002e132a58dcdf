#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace REL
{
	// Strict conversions between UTF-8 and UTF-16: absent when the text is not valid.
	[[nodiscard]] std::optional<std::string> utf16_to_utf8(std::wstring_view a_text);
	[[nodiscard]] std::optional<std::wstring> utf8_to_utf16(std::string_view a_text);

	// Conversions with the process's file-system code page (the active ANSI code page).
	[[nodiscard]] std::optional<std::wstring> acp_to_utf16(std::string_view a_text);
	[[nodiscard]] std::optional<std::string> utf16_to_acp(std::wstring_view a_text);
} // namespace REL
