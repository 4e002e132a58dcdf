#include "log/HtmlText.h"

#include "base/Utf8.h"

namespace tcmwd::check
{
	std::string html_escaped(std::string_view a_text)
	{
		// Control characters in the visible form the checker's text output gives them too.
		const auto text = visible_text(a_text);
		std::string out;
		out.reserve(text.size());
		for (const char c : text) {
			switch (c) {
			case '&':
				out += "&amp;";
				break;
			case '<':
				out += "&lt;";
				break;
			case '>':
				out += "&gt;";
				break;
			case '"':
				out += "&quot;";
				break;
			case '\'':
				out += "&#39;";
				break;
			default:
				out.push_back(c);
				break;
			}
		}
		return out;
	}

	std::string html_field(std::string_view a_text)
	{
		return "<bdi>" + html_escaped(a_text) + "</bdi>";
	}
} // namespace tcmwd::check
