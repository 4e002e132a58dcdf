// A long report goes out in pieces as it is written: what the pieces say together is what the whole
// would have said, and no piece ends within a character, whose halves a console or the visible form
// would each show as a character that cannot be read.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonText.h"
#include "base/TextPieces.h"
#include "base/Utf8.h"

using namespace tcmwd::check;

TEST(TextPieces, PassesOnWholeLinesAndWholeCharacters)
{
	struct Case
	{
		std::string name;
		std::vector<std::string> writes;
		std::size_t piece_size;
		std::size_t pieces; // at least
	};
	const std::string euro = "\xe2\x82\xac";
	const std::string emoji = "\xf0\x9f\x98\x80";
	const std::vector<Case> cases{
	    {"short lines", {"one\n", "two\n", "three\n"}, 6, 2},
	    {"a line longer than a piece", {std::string(40, 'a') + "\n", "tail"}, 8, 2},
	    {"characters of three and four bytes across the cuts", {"ab", euro, euro, emoji, emoji, euro, "\n"}, 5, 4},
	    {"byte by byte", {"x", euro.substr(0, 1), euro.substr(1, 1), euro.substr(2), "y", "\n", emoji}, 2, 3},
	    {"a sequence cut at the start", {euro.substr(0, 2), euro.substr(2), "z"}, 2, 1},
	    {"stray and cut sequences", {"\x80\x80\x80\x80\x80\x80 \xe2\x82", " \xff\xfe", "\n"}, 3, 2},
	    {"a control character", {"esc ", "\x1b[31m", " red\n"}, 4, 3},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> pieces;
		std::string whole;
		{
			TextPieces buffer{[&pieces](std::string_view a_piece) {
				                  pieces.emplace_back(a_piece);
				                  return true;
			                  },
			                  c.piece_size};
			std::ostream out{&buffer};
			for (const auto& write : c.writes) {
				out << write;
				whole += write;
			}
			EXPECT_TRUE(buffer.finish());
		}
		std::string joined;
		std::string shown;
		for (const auto& piece : pieces) {
			EXPECT_FALSE(piece.empty());
			joined += piece;
			shown += visible_text(piece);
		}
		EXPECT_EQ(joined, whole);
		EXPECT_EQ(shown, visible_text(whole));
		// The cuts were made.
		EXPECT_GE(pieces.size(), c.pieces);
	}
}

TEST(TextPieces, SaysWhenAPieceCouldNotBePassedOn)
{
	int calls = 0;
	TextPieces buffer{[&calls](std::string_view) { return ++calls != 2; }, 4};
	std::ostream out{&buffer};
	out << "one\n" << "two\n" << "three\n";
	EXPECT_FALSE(buffer.finish());
	EXPECT_TRUE(buffer.failed());
	EXPECT_GE(calls, 2);

	TextPieces nothing{[](std::string_view) { return false; }};
	EXPECT_TRUE(nothing.finish()) << "nothing to pass on is no failure";
	EXPECT_FALSE(nothing.any());
}

// A JSON text written in pieces is the text of the whole, indented or on one line, with lists and
// objects that are empty, nested or hold every kind of value.
TEST(JsonWriter, WritesWhatTheWholeDumpWrites)
{
	using json = nlohmann::ordered_json;
	const json nested = json::parse(R"({"name":"pa_Clip","list":[1,2.5,{"a":[],"b":{}},[[]]],"none":null,"yes":true})");
	const std::vector<json> values{
	    json::object(),
	    json::array(),
	    nested,
	    json::array({nested, json::array(), 3, "text \x1b[31m with \x7f and \xc2\x85"}),
	    json{{"key \"quoted\"", "\xff not UTF-8"}, {"empty", json::object()}, {"list", json::array({nested})}},
	    "a string alone",
	};
	for (const auto form : {JsonForm::indented, JsonForm::one_line}) {
		for (const auto& value : values) {
			SCOPED_TRACE(dump_json(value, JsonForm::one_line));
			std::ostringstream out;
			JsonWriter writer{out, form};
			// Containers opened and closed by the writer, their leaves written whole.
			const auto write = [&](const auto& a_self, const json& a_value, int a_depth) -> void {
				if (a_depth > 0 && a_value.is_object()) {
					writer.open_object();
					for (const auto& [key, member] : a_value.items()) {
						writer.key(key);
						a_self(a_self, member, a_depth - 1);
					}
					writer.close();
				} else if (a_depth > 0 && a_value.is_array()) {
					writer.open_array();
					for (const auto& item : a_value) {
						a_self(a_self, item, a_depth - 1);
					}
					writer.close();
				} else {
					writer.value(a_value);
				}
			};
			for (const int depth : {0, 1, 2, 9}) {
				out.str("");
				write(write, value, depth);
				EXPECT_EQ(out.str(), dump_json(value, form)) << "opened to depth " << depth;
			}
		}
	}
}
