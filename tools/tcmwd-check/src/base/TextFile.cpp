/*
 * Reads a small text file whole, or reports in a_refused why it could not, and offers helpers that
 * cut such a text up. The helpers return views into the text they are given, so that text must
 * outlive their results.
 */
#include "base/TextFile.h"

#include <span>
#include <system_error>

#include <fmt/format.h>

#include "base/Files.h"
#include "base/RegularFile.h"
#include "base/Utf8.h"

namespace tcmwd::check
{
	std::string read_small_text(const std::filesystem::path& a_file, std::string_view a_kind,
	                            std::vector<std::string>& a_refused, std::size_t a_limit)
	{
		auto file = RegularFile::open(a_file);
		switch (file.state()) {
		// The only state that yields an empty text without a line in a_refused.
		case FileState::missing:
			return {};
		case FileState::regular:
			break;
		case FileState::unreadable:
			a_refused.push_back(
			    fmt::format("{} (cannot be read: {})", visible_field(utf8(a_file)), system_words(file.error())));
			return {};
		case FileState::dangling_link:
			a_refused.push_back(fmt::format("{} (a link to nothing)", visible_field(utf8(a_file))));
			return {};
		case FileState::folder:
		case FileState::not_a_file:
			a_refused.push_back(fmt::format("{} (not a file)", visible_field(utf8(a_file))));
			return {};
		}
		// Checked before the buffer is made, so an oversized file costs no memory.
		if (file.size() > a_limit) {
			a_refused.push_back(
			    fmt::format("{} ({} bytes, too big for {})", visible_field(utf8(a_file)), file.size(), a_kind));
			return {};
		}
		// One byte past the limit tells a file that grew meanwhile.
		std::string text(static_cast<std::size_t>(file.size()) + 1, '\0');
		std::size_t read = 0;
		// A read may return less than asked, so it goes on until the buffer is full or nothing
		// more comes. Zero means either the end or a failure, which file.error() tells apart
		// afterwards.
		while (read < text.size()) {
			const auto got = file.read_at(read, std::as_writable_bytes(std::span{text}.subspan(read)));
			if (got == 0) {
				break;
			}
			read += got;
		}
		if (file.error()) {
			a_refused.push_back(
			    fmt::format("{} (cannot be read: {})", visible_field(utf8(a_file)), system_words(file.error())));
			return {};
		}
		// Reached only when the size at opening was exactly a_limit and the extra byte was filled
		// as well.
		if (read > a_limit) {
			a_refused.push_back(fmt::format("{} (too big for {})", visible_field(utf8(a_file)), a_kind));
			return {};
		}
		// Drops the zero bytes that were not overwritten, at least one when the file did not grow.
		text.resize(read);
		return text;
	}

	std::string_view without_bom(std::string_view a_text) noexcept
	{
		constexpr std::string_view bom = "\xEF\xBB\xBF";
		return a_text.starts_with(bom) ? a_text.substr(bom.size()) : a_text;
	}

	// "a\r\n\r\nb" gives "a", "" and "b"; "a\n" gives only "a", since nothing is left after the
	// last LF. An empty text has no lines.
	std::vector<std::string_view> text_lines(std::string_view a_text)
	{
		std::vector<std::string_view> lines;
		while (!a_text.empty()) {
			const auto end = a_text.find('\n');
			auto line = a_text.substr(0, end);
			if (line.ends_with('\r')) {
				line.remove_suffix(1);
			}
			lines.push_back(line);
			if (end == std::string_view::npos) {
				break;
			}
			a_text.remove_prefix(end + 1);
		}
		return lines;
	}

	std::string_view trimmed(std::string_view a_text) noexcept
	{
		const auto first = a_text.find_first_not_of(" \t");
		// A text of blanks alone must end here, as the length below needs both positions: " ab "
		// has first 1 and last 2, so 2 characters are kept.
		if (first == std::string_view::npos) {
			return {};
		}
		const auto last = a_text.find_last_not_of(" \t");
		return a_text.substr(first, last - first + 1);
	}
} // namespace tcmwd::check
