#include "log/LogDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tcmwd/LittleEndian.h"

namespace tcmwd::check
{
	namespace
	{
		struct Mark
		{
			std::string_view bytes;
			LogEncoding encoding;
		};

		constexpr std::array marks{Mark{"\xEF\xBB\xBF", LogEncoding::utf8_bom}, Mark{"\xFF\xFE", LogEncoding::utf16le},
		                           Mark{"\xFE\xFF", LogEncoding::utf16be}};

		constexpr char16_t replacement = 0xFFFD;

		[[nodiscard]] bool is_high(char32_t a_unit) noexcept
		{
			return a_unit >= 0xD800 && a_unit <= 0xDBFF;
		}

		[[nodiscard]] bool is_low(char32_t a_unit) noexcept
		{
			return a_unit >= 0xDC00 && a_unit <= 0xDFFF;
		}

		// Writes a_code (no surrogate) as UTF-8 at a_at; the position after it.
		char* put(char* a_at, char32_t a_code) noexcept
		{
			if (a_code < 0x80) {
				*a_at++ = static_cast<char>(a_code);
			} else if (a_code < 0x800) {
				*a_at++ = static_cast<char>(0xC0 | (a_code >> 6));
				*a_at++ = static_cast<char>(0x80 | (a_code & 0x3F));
			} else if (a_code < 0x10000) {
				*a_at++ = static_cast<char>(0xE0 | (a_code >> 12));
				*a_at++ = static_cast<char>(0x80 | ((a_code >> 6) & 0x3F));
				*a_at++ = static_cast<char>(0x80 | (a_code & 0x3F));
			} else {
				*a_at++ = static_cast<char>(0xF0 | (a_code >> 18));
				*a_at++ = static_cast<char>(0x80 | ((a_code >> 12) & 0x3F));
				*a_at++ = static_cast<char>(0x80 | ((a_code >> 6) & 0x3F));
				*a_at++ = static_cast<char>(0x80 | (a_code & 0x3F));
			}
			return a_at;
		}
	} // namespace

	std::string_view LogDecoder::feed(std::string_view a_bytes)
	{
		if (!_known) {
			return start(a_bytes);
		}
		if (_encoding == LogEncoding::utf8 || _encoding == LogEncoding::utf8_bom) {
			return a_bytes;
		}
		return utf16(a_bytes);
	}

	std::string_view LogDecoder::start(std::string_view a_bytes)
	{
		const auto before = _start.size(); // bytes kept from earlier pieces
		const auto taken = std::min(std::size_t{3} - before, a_bytes.size());
		_start.append(a_bytes.substr(0, taken));
		const std::string_view first{_start};
		std::size_t skip = 0;
		for (const auto& mark : marks) {
			const auto compared = std::min(first.size(), mark.bytes.size());
			if (first.substr(0, compared) != mark.bytes.substr(0, compared)) {
				continue;
			}
			if (compared < mark.bytes.size()) {
				return {}; // it may still be this mark
			}
			_encoding = mark.encoding;
			skip = mark.bytes.size();
			break;
		}
		_known = true;
		std::string_view rest = a_bytes.substr(skip >= before ? skip - before : 0);
		if (skip < before) {
			// Bytes kept from earlier pieces are text: they come first.
			_out = first.substr(skip, before - skip);
			_out.append(a_bytes);
			rest = _out;
		}
		if (_encoding == LogEncoding::utf8 || _encoding == LogEncoding::utf8_bom) {
			return rest;
		}
		// A mark of UTF-16 is never text kept from before: rest lies in a_bytes, not in _out.
		return utf16(rest);
	}

	std::string_view LogDecoder::utf16(std::string_view a_bytes)
	{
		// Each unit gives at most three bytes, and a kept high surrogate at most four more.
		const auto most = (a_bytes.size() + 1) / 2 * 3 + 4;
		if (_out.size() < most) {
			// Made anew at its size: growing in place would double it.
			_out.clear();
			_out.shrink_to_fit();
			_out.resize(most + most / 16);
		}
		const bool big = _encoding == LogEncoding::utf16be;
		const auto* in = reinterpret_cast<const unsigned char*>(a_bytes.data());
		const auto* end = in + a_bytes.size();
		char* out = _out.data();
		const auto unit_of = [big](unsigned char a_first, unsigned char a_second) -> char32_t {
			return big ? (char32_t{a_first} << 8) | a_second : (char32_t{a_second} << 8) | a_first;
		};
		const auto take = [&](char32_t a_unit) {
			if (_high != 0) {
				if (is_low(a_unit)) {
					out = put(out, 0x10000 + ((char32_t{_high} - 0xD800) << 10) + (a_unit - 0xDC00));
					_high = 0;
					return;
				}
				out = put(out, replacement);
				_high = 0;
			}
			if (is_high(a_unit)) {
				_high = static_cast<char16_t>(a_unit);
			} else {
				out = put(out, is_low(a_unit) ? char32_t{replacement} : a_unit);
			}
		};
		if (_odd && in != end) {
			take(unit_of(_oddByte, *in++));
			_odd = false;
		}
		// Most of a log is ASCII: four such units at a time are copied without more ado.
		const auto low = big ? 1 : 0;
		const std::uint64_t not_ascii = big ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
		while (end - in >= 2) {
			if (_high == 0) {
				while (end - in >= 8) {
					const auto units = load_le<std::uint64_t>(in);
					if ((units & not_ascii) != 0) {
						break;
					}
					for (int i = 0; i < 4; ++i) {
						out[i] = static_cast<char>(in[2 * i + low]);
					}
					out += 4;
					in += 8;
				}
				if (end - in < 2) {
					break;
				}
			}
			take(unit_of(in[0], in[1]));
			in += 2;
		}
		if (in != end) {
			_odd = true;
			_oddByte = *in;
		}
		return {_out.data(), static_cast<std::size_t>(out - _out.data())};
	}

	std::string_view LogDecoder::finish()
	{
		if (!_known) {
			// Fewer bytes than a byte order mark, and the start of one: they are the text.
			_known = true;
			_out = std::move(_start);
			return _out;
		}
		if (_encoding != LogEncoding::utf16le && _encoding != LogEncoding::utf16be) {
			return {};
		}
		std::size_t count = (_high != 0 ? 1 : 0) + (_odd ? 1 : 0);
		_high = 0;
		_odd = false;
		_out.clear();
		for (; count > 0; --count) {
			_out += "\xEF\xBF\xBD";
		}
		return _out;
	}
} // namespace tcmwd::check
