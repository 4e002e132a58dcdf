#include "base/TextPieces.h"

#include <utility>

namespace tcmwd::check
{
	TextPieces::TextPieces(std::function<bool(std::string_view)> a_take, std::size_t a_piece_size) :
	    _take(std::move(a_take)), _piece_size(a_piece_size == 0 ? 1 : a_piece_size)
	{
		_held.reserve(_piece_size);
	}

	TextPieces::~TextPieces()
	{
		try {
			finish();
		} catch (...) {
			// Out of memory while passing on the rest: what was held is lost.
		}
	}

	bool TextPieces::finish()
	{
		pass(_held.size());
		return !_failed;
	}

	void TextPieces::pass(std::size_t a_count)
	{
		if (a_count == 0) {
			return;
		}
		if (!_take(std::string_view{_held}.substr(0, a_count))) {
			_failed = true;
		}
		_held.erase(0, a_count);
	}

	void TextPieces::pass_whole_part()
	{
		const auto line_end = _held.rfind('\n');
		if (line_end != std::string::npos) {
			pass(line_end + 1);
			return;
		}
		// A line longer than a piece: cut after its last whole character (a UTF-8 sequence is at
		// most four bytes). A run of stray continuation bytes is passed on as it is: each is shown
		// on its own, cut or not.
		for (std::size_t back = 1; back <= 4 && back <= _held.size(); ++back) {
			const auto start = _held.size() - back;
			const auto byte = static_cast<unsigned char>(_held[start]);
			if ((byte & 0xC0) == 0x80) {
				continue;
			}
			const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
			// The last character whole, or held until the rest of it comes.
			pass(back >= length ? _held.size() : start);
			return;
		}
		pass(_held.size());
	}

	TextPieces::int_type TextPieces::overflow(int_type a_char)
	{
		if (traits_type::eq_int_type(a_char, traits_type::eof())) {
			return traits_type::not_eof(a_char);
		}
		const char c = traits_type::to_char_type(a_char);
		xsputn(&c, 1);
		return a_char;
	}

	std::streamsize TextPieces::xsputn(const char* a_text, std::streamsize a_count)
	{
		if (a_count <= 0) {
			return 0;
		}
		_any = true;
		_held.append(a_text, static_cast<std::size_t>(a_count));
		while (_held.size() >= _piece_size) {
			const auto before = _held.size();
			pass_whole_part();
			if (_held.size() == before) {
				break;
			}
		}
		return a_count;
	}

	int TextPieces::sync()
	{
		return 0;
	}
} // namespace tcmwd::check
