#pragma once

// A long output passed on in pieces as it is written, rather than held whole until the end: each
// piece ends at a line's end, or within a longer line at a character's start, so that whoever takes
// the pieces (a console converting them, the visible form of a text) sees no character cut in two.

#include <cstddef>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	class TextPieces final : public std::streambuf
	{
	public:
		// a_take gets each piece and says whether it went on (false: not all of it could be written).
		explicit TextPieces(std::function<bool(std::string_view)> a_take,
		                    std::size_t a_piece_size = default_piece_size);
		~TextPieces() override;

		TextPieces(const TextPieces&) = delete;
		TextPieces& operator=(const TextPieces&) = delete;

		// Passes on what is held; false once any piece could not be passed on.
		bool finish();
		[[nodiscard]] bool failed() const noexcept { return _failed; }
		// Whether anything was written at all.
		[[nodiscard]] bool any() const noexcept { return _any; }

		static constexpr std::size_t default_piece_size = std::size_t{64} * 1024;

	protected:
		int_type overflow(int_type a_char) override;
		std::streamsize xsputn(const char* a_text, std::streamsize a_count) override;
		int sync() override;

	private:
		// Passes on what is held up to its last line end or, without one, up to its last
		// character's start.
		void pass_whole_part();
		void pass(std::size_t a_count);

		std::function<bool(std::string_view)> _take;
		std::size_t _piece_size;
		std::string _held;
		bool _failed{false};
		bool _any{false};
	};
} // namespace tcmwd::check
