#pragma once

// JSON as the checker writes it, for tools and for a terminal alike.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

	// The same text as dump_json gives for the whole, written in pieces as they come: a long list
	// is written item by item, and only the item being written is held.
	class JsonWriter
	{
	public:
		JsonWriter(std::ostream& a_out, JsonForm a_form) noexcept : _out(a_out), _form(a_form) {}

		void open_object() { open('{', '}'); }
		void open_array() { open('[', ']'); }
		// Ends the innermost object or list, and after the outermost the text with its newline.
		void close();
		// The member's name, within an object: its value (or container) comes next.
		void key(std::string_view a_key);
		void value(const nlohmann::ordered_json& a_value);

	private:
		void open(char a_open, char a_close);
		void begin_item();
		void new_line(std::size_t a_depth);

		struct Open
		{
			char close;
			bool has_items;
		};
		std::ostream& _out;
		JsonForm _form;
		std::vector<Open> _open;
		bool _after_key{false};
	};

	// Writes, within an object, the members a_members holds in their order, but for the list named a_list:
	// in its place a_items writes that list's items one by one.
	void write_members(JsonWriter& a_writer, const nlohmann::ordered_json& a_members, std::string_view a_list,
	                   const std::function<void(JsonWriter&)>& a_items);
} // namespace tcmwd::check
