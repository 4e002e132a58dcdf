#include "SKSE/Report.h"

#include <regex>
#include <vector>

#include <fmt/format.h>

namespace SKSE::detail
{
	namespace
	{
		// Lexical normalisation in generic form: backslashes become slashes, "." components and
		// redundant separators go, ".." removes the component before it (never a root).
		std::string normalise(std::string_view a_path)
		{
			std::string text{ a_path };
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
	}

	std::string report_body(std::string_view a_file, std::uint32_t a_line, std::string_view a_message)
	{
		auto file = normalise(a_file);
		const std::regex shortener{ R"((?:^|[\\\/])(?:include|src)[\\\/](.*)$)", std::regex::ECMAScript };
		std::smatch match;
		if (std::regex_search(file, match, shortener)) {
			file = match[1].str();
		}
		return fmt::format("{}({}): {}", file, a_line, a_message);
	}

	std::wstring report_caption(std::wstring_view a_module_path)
	{
		const auto slash = a_module_path.find_last_of(L"\\/");
		return std::wstring{ slash == std::wstring_view::npos ? a_module_path : a_module_path.substr(slash + 1) };
	}
}
