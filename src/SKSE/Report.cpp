#include "SKSE/Report.h"

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "SKSE/Logger.h"

namespace SKSE::detail
{
	namespace
	{
		// Lexical normalisation in generic form: backslashes become slashes, "." components and
		// redundant separators go, ".." removes the component before it (never a root).
		std::string normalise(std::string_view a_path)
		{
			std::string text{a_path};
			for (auto& c : text) {
				if (c == '\\') {
					c = '/';
				}
			}

			std::string root;
			std::size_t pos = 0;
			if (text.size() >= 2 && text[1] == ':') {
				root = text.substr(0, 2);
				pos = 2;
			}
			const bool absolute = pos < text.size() && text[pos] == '/';
			if (absolute) {
				root += '/';
			}

			std::vector<std::string> parts;
			while (pos <= text.size()) {
				const auto slash = text.find('/', pos);
				const auto end = slash == std::string::npos ? text.size() : slash;
				std::string part = text.substr(pos, end - pos);
				if (part == "..") {
					if (!parts.empty() && parts.back() != "..") {
						parts.pop_back();
					} else if (!absolute) {
						parts.push_back(std::move(part));
					}
				} else if (!part.empty() && part != ".") {
					parts.push_back(std::move(part));
				}
				if (slash == std::string::npos) {
					break;
				}
				pos = slash + 1;
			}

			std::string result = root;
			for (std::size_t i = 0; i < parts.size(); ++i) {
				if (i) {
					result += '/';
				}
				result += parts[i];
			}
			if (result.empty() && !text.empty()) {
				result = ".";
			}
			return result;
		}

		bool is_separator(char a_char) noexcept
		{
			return a_char == '/' || a_char == '\\';
		}

		// What the search for (?:^|[\\/])(?:include|src)[\\/](.*)$ captures, first match, ECMAScript
		// rules: a "." matches neither line feed nor carriage return, so the capture cannot reach the
		// end across one. Written out by hand because the library's regex engine recurses once per
		// character of ".*" and overflows the stack on long paths.
		std::optional<std::string_view> after_source_folder(std::string_view a_path) noexcept
		{
			const auto line_end = a_path.find_last_of("\n\r");
			const std::size_t earliest = line_end == std::string_view::npos ? 0 : line_end + 1;
			const auto folder_at = [&](std::size_t a_pos) -> std::optional<std::string_view> {
				for (const std::string_view name : {std::string_view{"include"}, std::string_view{"src"}}) {
					const auto rest = a_pos + name.size() + 1;
					if (a_path.substr(a_pos, name.size()) == name && rest <= a_path.size() &&
					    is_separator(a_path[rest - 1]) && rest >= earliest) {
						return a_path.substr(rest);
					}
				}
				return std::nullopt;
			};
			for (std::size_t start = 0; start < a_path.size(); ++start) {
				if (start == 0) {
					if (const auto rest = folder_at(0)) {
						return rest;
					}
				}
				if (is_separator(a_path[start])) {
					if (const auto rest = folder_at(start + 1)) {
						return rest;
					}
				}
			}
			return std::nullopt;
		}
	} // namespace

	void write_report_line(std::string_view a_message, const std::source_location& a_loc) noexcept
	{
		log::detail::write(spdlog::level::critical, a_loc, "{}", a_message);
	}

	std::string report_body(std::string_view a_file, std::uint32_t a_line, std::string_view a_message)
	{
		auto file = normalise(a_file);
		if (const auto rest = after_source_folder(file)) {
			file = std::string{*rest};
		}
		return fmt::format("{}({}): {}", file, a_line, a_message);
	}

	std::wstring report_caption(std::wstring_view a_module_path)
	{
		const auto slash = a_module_path.find_last_of(L"\\/");
		return std::wstring{slash == std::wstring_view::npos ? a_module_path : a_module_path.substr(slash + 1)};
	}
} // namespace SKSE::detail
