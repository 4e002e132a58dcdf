#pragma once

// JSON as the checker writes it, for tools and for a terminal alike.

#include <string>

#include <nlohmann/json.hpp>

namespace tcmwd::check
{
	// JSON text, indented or on one line, ending in a newline. A text that is not valid UTF-8 (a name from the
	// disk) is written with U+FFFD in place of what cannot be read: the output is always JSON.
	// Every control character in a text is escaped (\u001b, \u007f, \u0085), so that the JSON
	// shown in a terminal cannot drive it either.
	enum class JsonForm : unsigned char
	{
		indented,
		one_line, // a line of JSON Lines
	};
	[[nodiscard]] std::string dump_json(const nlohmann::ordered_json& a_json, JsonForm a_form = JsonForm::indented);
} // namespace tcmwd::check
