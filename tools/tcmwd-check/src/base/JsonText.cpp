/*
 * Turns JSON into text that is fit for a terminal, either whole through dump_json or piece by
 * piece through JsonWriter. The writer keeps a stack of open containers and a flag for a key still
 * waiting for its value; from these begin_item decides on commas and line breaks before anything
 * is written. Keys and values go through dump_json too, so both ways escape alike. Within an
 * object each value or container must follow a key call.
 */
#include "base/JsonText.h"

#include <cstdint>

#include <fmt/format.h>

#include "base/Utf8.h"

namespace tcmwd::check
{
	std::string dump_json(const nlohmann::ordered_json& a_json, JsonForm a_form)
	{
		// The dump escapes C0 itself. DEL, C1 (C2 80 to C2 9F) and the characters the text output shows
		// as "<U+XXXX>" occur only within strings; the dump is valid UTF-8, so a byte from C2 up is
		// always a lead byte there.
		const auto dumped = a_json.dump(a_form == JsonForm::indented ? 2 : -1, ' ', false,
		                                nlohmann::ordered_json::error_handler_t::replace);
		std::string out;
		// The extra byte is for the closing newline.
		out.reserve(dumped.size() + 1);
		for (std::size_t at = 0; at < dumped.size(); ++at) {
			const auto byte = static_cast<unsigned char>(dumped[at]);
			const auto next = at + 1 < dumped.size() ? static_cast<unsigned char>(dumped[at + 1]) : 0U;
			if (byte == 0x7F) {
				out += "\\u007f";
			} else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
				out += fmt::format("\\u{:04x}", next);
				++at;
			} else if (byte >= 0xC2) {
				const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
				// The mask keeps the lead byte's payload bits: three of a four-byte sequence, four
				// of a three-byte one, five of a two-byte one.
				char32_t code = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
				for (std::size_t i = 1; i < length && at + i < dumped.size(); ++i) {
					code = (code << 6) | (static_cast<unsigned char>(dumped[at + i]) & 0x3F);
				}
				if (is_shown_as_code_point(code)) {
					if (code > 0xFFFF) {
						const auto above = static_cast<std::uint32_t>(code) - 0x10000;
						out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (above >> 10), 0xDC00 + (above & 0x3FF));
					} else {
						out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(code));
					}
				} else {
					out.append(dumped, at, length);
				}
				// The loop's own increment steps over the last byte of the sequence.
				at += length - 1;
			} else {
				out += static_cast<char>(byte);
			}
		}
		out += '\n';
		return out;
	}

	void JsonWriter::new_line(std::size_t a_depth)
	{
		if (_form == JsonForm::indented) {
			_out << '\n' << std::string(2 * a_depth, ' ');
		}
	}

	void JsonWriter::begin_item()
	{
		// The key already wrote the comma and the line break for this member, so its value follows
		// on the same line.
		if (_after_key) {
			_after_key = false;
			return;
		}
		if (_open.empty()) {
			return;
		}
		if (_open.back().has_items) {
			_out << ',';
		}
		_open.back().has_items = true;
		new_line(_open.size());
	}

	void JsonWriter::open(char a_open, char a_close)
	{
		begin_item();
		_out << a_open;
		_open.push_back({a_close, false});
	}

	void JsonWriter::close()
	{
		if (_open.empty()) {
			return;
		}
		// Copied before the pop, so that the closing bracket is indented as deep as the parent. A
		// container without items gets no line break and stays "{}" or "[]", as in a whole dump.
		const auto done = _open.back();
		_open.pop_back();
		if (done.has_items) {
			new_line(_open.size());
		}
		_out << done.close;
		if (_open.empty()) {
			_out << '\n';
		}
	}

	void JsonWriter::key(std::string_view a_key)
	{
		begin_item();
		auto name = dump_json(std::string{a_key}, JsonForm::one_line);
		// dump_json ends in a newline, and the colon takes its place.
		name.back() = ':';
		_out << name << (_form == JsonForm::indented ? " " : "");
		_after_key = true;
	}

	void JsonWriter::value(const nlohmann::ordered_json& a_value)
	{
		begin_item();
		auto text = dump_json(a_value, _form);
		text.pop_back();
		// Line feeds inside strings are escaped, so each '\n' found below is layout and can be
		// followed by the indent.
		if (_form == JsonForm::one_line || _open.empty()) {
			_out << text;
		} else {
			// Within its containers, each of its lines is indented as deep as they are.
			const std::string indent(2 * _open.size(), ' ');
			std::size_t from = 0;
			for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
				_out.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from));
				_out << indent;
				from = at + 1;
			}
			_out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
		}
		if (_open.empty()) {
			_out << '\n';
		}
	}

	void write_members(JsonWriter& a_writer, const nlohmann::ordered_json& a_members, std::string_view a_list,
	                   const std::function<void(JsonWriter&)>& a_items)
	{
		for (const auto& [key, value] : a_members.items()) {
			a_writer.key(key);
			// The value a_members holds under a_list is ignored and only marks the place; without
			// that member a_items is never called.
			if (key != a_list) {
				a_writer.value(value);
				continue;
			}
			a_writer.open_array();
			a_items(a_writer);
			a_writer.close();
		}
	}
} // namespace tcmwd::check
