#pragma once

// A log as people send it: the plugin writes UTF-8, but a log opened in an editor and saved again
// may come back as UTF-16 (Notepad's "Unicode", a PowerShell redirection) or with a UTF-8 byte order
// mark. The decoder tells them apart by the byte order mark and hands on UTF-8 text, whatever
// pieces the bytes arrive in.

#include <cstddef>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	enum class LogEncoding : unsigned char
	{
		utf8,     // no byte order mark: the plugin's own form
		utf8_bom, // EF BB BF, skipped
		utf16le,  // FF FE
		utf16be,  // FE FF
	};

	// Bytes in, UTF-8 out. UTF-8 passes as it is (the summary mends what is not well formed); UTF-16
	// is converted unit by unit, an unpaired surrogate and an odd last byte as U+FFFD. Its memory is
	// bounded by the largest piece fed.
	class LogDecoder
	{
	public:
		// The text of a_bytes, the next piece of the stream; valid until the next call. Bytes that may
		// still be part of a byte order mark, a code unit or a surrogate pair are kept for later.
		[[nodiscard]] std::string_view feed(std::string_view a_bytes);

		// The text of what was kept when the stream ends.
		[[nodiscard]] std::string_view finish();

		// As far as the bytes fed so far tell.
		[[nodiscard]] LogEncoding encoding() const noexcept { return _encoding; }

	private:
		[[nodiscard]] std::string_view start(std::string_view a_bytes);
		[[nodiscard]] std::string_view utf16(std::string_view a_bytes);

		std::string _start; // the first bytes, while the byte order mark is undecided
		bool _known{false}; // the encoding is decided
		LogEncoding _encoding{LogEncoding::utf8};
		bool _odd{false}; // a code unit's first byte is kept
		unsigned char _oddByte{0};
		char16_t _high{0}; // a high surrogate waiting for its pair, or 0
		std::string _out;  // the text handed on
	};
} // namespace tcmwd::check
