#include "base/TextFile.h"

#include <system_error>

#include <fmt/format.h>

#include "REL/FileContents.h"
#include "base/Files.h"

namespace tcmwd::check
{
	std::string read_small_text(const std::filesystem::path& a_file, std::string_view a_kind,
	                            std::vector<std::string>& a_refused, std::size_t a_limit)
	{
		std::error_code error;
		const auto status = std::filesystem::status(a_file, error);
		if (!std::filesystem::exists(status)) {
			return {};
		}
		if (!std::filesystem::is_regular_file(status)) {
			a_refused.push_back(fmt::format("{} (not a file)", utf8(a_file)));
			return {};
		}
		const auto size = std::filesystem::file_size(a_file, error);
		if (!error && size > a_limit) {
			a_refused.push_back(fmt::format("{} ({} bytes, too big for {})", utf8(a_file), size, a_kind));
			return {};
		}
		const auto content = REL::read_whole_file(a_file);
		if (error || content.status != REL::FileStatus::ok) {
			a_refused.push_back(fmt::format("{} (cannot be read)", utf8(a_file)));
			return {};
		}
		if (content.text().size() > a_limit) {
			a_refused.push_back(fmt::format("{} (too big for {})", utf8(a_file), a_kind));
			return {};
		}
		return std::string{content.text()};
	}

	std::string_view without_bom(std::string_view a_text) noexcept
	{
		constexpr std::string_view bom = "\xEF\xBB\xBF";
		return a_text.starts_with(bom) ? a_text.substr(bom.size()) : a_text;
	}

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
		if (first == std::string_view::npos) {
			return {};
		}
		const auto last = a_text.find_last_not_of(" \t");
		return a_text.substr(first, last - first + 1);
	}
} // namespace tcmwd::check
