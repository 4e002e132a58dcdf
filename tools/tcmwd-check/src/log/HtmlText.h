#pragma once

// Text from a log, made fit for the log page.

#include <string>
#include <string_view>

#include "log/LineKinds.h"

namespace tcmwd::check
{
	// a_text for HTML text and attribute values, made valid UTF-8.
	[[nodiscard]] std::string html_escaped(std::string_view a_text);

	// A field from the log in the page's text: escaped as html_escaped, and isolated (<bdi>) so that
	// a name in a right-to-left script cannot reorder the words around it.
	[[nodiscard]] std::string html_field(std::string_view a_text);

	// The page's form of an explained text (LineKinds.h): its words escaped, each field isolated.
	inline constexpr TextForm html_form{html_escaped, html_field};
} // namespace tcmwd::check
