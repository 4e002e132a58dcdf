/*
 * Parses nested key and value text into a tree of KeyValues in one pass. Reader cuts the text into
 * tokens; Parser holds one token ahead and calls itself for each block. parse_key_values hands out
 * the tree only when the whole text was well formed, and find then looks up keys one level at a
 * time.
 */
#include "games/KeyValues.h"

#include <algorithm>
#include <cstddef>

namespace tcmwd::check
{
	namespace
	{
		// Deeper nesting than Steam ever writes is a damaged file, not a reason to exhaust the stack.
		constexpr std::size_t depth_limit = 64;

		// Folds ASCII letters only, whatever the locale, so the bytes of UTF-8 sequences stay as
		// they are.
		[[nodiscard]] char fold(char a_c) noexcept
		{
			return a_c >= 'A' && a_c <= 'Z' ? static_cast<char>(a_c - 'A' + 'a') : a_c;
		}

		enum class TokenKind : unsigned char
		{
			text,
			open,
			close,
			end,
			bad,
		};

		struct Token
		{
			TokenKind kind{TokenKind::end};
			std::string text;
			bool conditional{false}; // [$WIN32] and the like, which follow a value
		};

		class Reader
		{
		public:
			explicit Reader(std::string_view a_text) : _text(a_text) {}

			// Consumes one token per call; once the text is used up, each further call gives end
			// again.
			Token next()
			{
				skip_space_and_comments();
				if (_at == _text.size()) {
					return {TokenKind::end};
				}
				const char c = _text[_at];
				if (c == '{') {
					++_at;
					return {TokenKind::open};
				}
				if (c == '}') {
					++_at;
					return {TokenKind::close};
				}
				if (c == '"') {
					return quoted();
				}
				Token token{TokenKind::text};
				// Only an unquoted word can be a conditional; "[x]" in quotes is an ordinary
				// value.
				token.conditional = c == '[';
				// The first character is no space, brace or quote here, so at least one is taken
				// and the reader moves on. In key{ the word stops before the brace, which becomes
				// the next token.
				while (_at < _text.size() && !is_space(_text[_at]) && _text[_at] != '{' && _text[_at] != '}' &&
				       _text[_at] != '"') {
					token.text.push_back(_text[_at++]);
				}
				return token;
			}

		private:
			[[nodiscard]] static bool is_space(char a_c) noexcept
			{
				return a_c == ' ' || a_c == '\t' || a_c == '\r' || a_c == '\n';
			}

			void skip_space_and_comments()
			{
				while (_at < _text.size()) {
					if (is_space(_text[_at])) {
						++_at;
					} else if (_text.substr(_at, 2) == "//") {
						const auto line = _text.find('\n', _at);
						_at = line == std::string_view::npos ? _text.size() : line + 1;
					} else {
						return;
					}
				}
			}

			Token quoted()
			{
				Token token{TokenKind::text};
				++_at;
				while (_at < _text.size()) {
					const char c = _text[_at++];
					if (c == '"') {
						return token;
					}
					if (c == '\\' && _at < _text.size()) {
						const char escaped = _text[_at];
						// continue resumes the while loop, skipping the push below, while break
						// reaches it: a\\b gives a\b, and a\qb keeps its backslash, with q read in
						// the next round.
						switch (escaped) {
						case '\\':
						case '"':
							token.text.push_back(escaped);
							++_at;
							continue;
						case 'n':
							token.text.push_back('\n');
							++_at;
							continue;
						case 't':
							token.text.push_back('\t');
							++_at;
							continue;
						default:
							// A lone backslash, as in a path written without escapes, stays.
							break;
						}
					}
					token.text.push_back(c);
				}
				// The text ran out before the closing quote.
				return {TokenKind::bad};
			}

			std::string_view _text;
			std::size_t _at{0};
		};

		// _token is always the next token not yet used, which is why the constructor loads the
		// first one.
		class Parser
		{
		public:
			explicit Parser(std::string_view a_text) : _reader(a_text) { advance(); }

			// Items up to the end of the block (a_nested) or of the text.
			bool items(std::vector<KeyValues>& a_out, bool a_nested, std::size_t a_depth)
			{
				// The top level is depth 0, so 64 nested blocks are accepted and the 65th fails
				// the whole parse.
				if (a_depth > depth_limit) {
					return false;
				}
				for (;;) {
					switch (_token.kind) {
					case TokenKind::end:
						// The end of the text is right at the top level only; inside a block it
						// means a missing brace.
						return !a_nested;
					case TokenKind::close:
						if (!a_nested) {
							return false;
						}
						advance();
						return true;
					case TokenKind::text:
						break;
					case TokenKind::open:
					case TokenKind::bad:
						return false;
					}
					KeyValues item;
					// The text must be moved out before advance overwrites the token.
					item.key = std::move(_token.text);
					advance();
					if (_token.kind == TokenKind::open) {
						item.block = true;
						advance();
						if (!items(item.items, true, a_depth + 1)) {
							return false;
						}
					} else if (_token.kind == TokenKind::text) {
						item.value = std::move(_token.text);
						advance();
					} else {
						return false;
					}
					// Conditionals are dropped without being evaluated, so "a" "1" [$WIN32] gives
					// a = 1 on every platform.
					while (_token.kind == TokenKind::text && _token.conditional) {
						advance();
					}
					// Repeated keys are all kept in file order; find returns the first.
					a_out.push_back(std::move(item));
				}
			}

		private:
			void advance() { _token = _reader.next(); }

			Reader _reader;
			Token _token;
		};
	} // namespace

	bool same_key(std::string_view a_lhs, std::string_view a_rhs) noexcept
	{
		return a_lhs.size() == a_rhs.size() &&
		       std::equal(a_lhs.begin(), a_lhs.end(), a_rhs.begin(), [](char l, char r) { return fold(l) == fold(r); });
	}

	const KeyValues* KeyValues::find(std::string_view a_key) const noexcept
	{
		// Looks at direct items only. The pointer leads into items and lasts only until that
		// vector changes.
		const auto it =
		    std::find_if(items.begin(), items.end(), [&](const KeyValues& item) { return same_key(item.key, a_key); });
		return it == items.end() ? nullptr : &*it;
	}

	std::optional<std::vector<KeyValues>> parse_key_values(std::string_view a_text)
	{
		// Steam writes no byte-order mark, but an editor that saved the file may have.
		constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
		if (a_text.starts_with(utf8_bom)) {
			a_text.remove_prefix(utf8_bom.size());
		}
		std::vector<KeyValues> top;
		Parser parser{a_text};
		if (!parser.items(top, false, 0)) {
			return std::nullopt;
		}
		return top;
	}
} // namespace tcmwd::check
