#pragma once

// The small text files of launchers and mod managers (lists, settings, manifests): read whole up to
// a size no such file reaches, a byte order mark dropped, cut into lines without their CR.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	// Larger than any list or setting file a launcher or a mod manager writes; a bigger file is no such file.
	inline constexpr std::size_t text_file_limit = 16 * 1024 * 1024;

	// The text of a_file; empty when it is missing. One that cannot be used (not a regular file,
	// too big, unreadable) is empty too, and a line in a_refused says why; a_kind names what such a
	// file is ("a Steam file").
	[[nodiscard]] std::string read_small_text(const std::filesystem::path& a_file, std::string_view a_kind,
	                                          std::vector<std::string>& a_refused,
	                                          std::size_t a_limit = text_file_limit);

	// The text without a leading UTF-8 byte order mark.
	[[nodiscard]] std::string_view without_bom(std::string_view a_text) noexcept;

	// The lines of a text, split at LF, each without a trailing CR; a final line without LF counts.
	[[nodiscard]] std::vector<std::string_view> text_lines(std::string_view a_text);

	// The text without spaces and tabs at either end.
	[[nodiscard]] std::string_view trimmed(std::string_view a_text) noexcept;
} // namespace tcmwd::check
