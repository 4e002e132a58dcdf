#pragma once

// A stream of bytes cut into lines, whatever pieces it arrives in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	// Cuts a stream of bytes into lines at LF (a CR before it is dropped) and hands on each with its
	// length in bytes. A line longer than max_line keeps its first max_line bytes; its length is
	// counted to its end all the same.
	class LineSplitter
	{
	public:
		static constexpr std::size_t max_line = std::size_t{64} << 10;

		// a_onLine(std::string_view a_line, std::uint64_t a_length).
		template <class OnLine> void feed(std::string_view a_bytes, OnLine&& a_onLine)
		{
			while (!a_bytes.empty()) {
				const auto end = a_bytes.find('\n');
				const auto piece = a_bytes.substr(0, end);
				if (end == std::string_view::npos) {
					keep(piece);
					return;
				}
				if (_length == 0) {
					const auto line = without_cr(piece);
					a_onLine(line.substr(0, max_line), std::uint64_t{line.size()});
				} else {
					keep(piece);
					hand_on(a_onLine);
				}
				a_bytes.remove_prefix(end + 1);
			}
		}

		// Hands on a last line without its line end; true when there was one.
		template <class OnLine> bool finish(OnLine&& a_onLine)
		{
			if (_length == 0) {
				return false;
			}
			hand_on(a_onLine);
			return true;
		}

		// Forgets a line under way (its writer started afresh), handing on its start and length.
		template <class OnDropped> void drop(OnDropped&& a_onDropped)
		{
			if (_length == 0) {
				return;
			}
			a_onDropped(std::string_view{_pending}, _length);
			_pending.clear();
			_length = 0;
			_last = '\0';
		}

	private:
		static std::string_view without_cr(std::string_view a_line) noexcept
		{
			return a_line.ends_with('\r') ? a_line.substr(0, a_line.size() - 1) : a_line;
		}

		void keep(std::string_view a_piece)
		{
			if (a_piece.empty()) {
				return;
			}
			const auto room = max_line - std::min(max_line, _pending.size());
			_pending.append(a_piece.substr(0, room));
			_length += a_piece.size();
			_last = a_piece.back();
		}

		template <class OnLine> void hand_on(OnLine& a_onLine)
		{
			const bool cr = _last == '\r';
			const auto length = _length - (cr ? 1 : 0);
			const std::string_view kept{_pending.data(), std::min<std::size_t>(_pending.size(), length)};
			a_onLine(kept, length);
			_pending.clear();
			_length = 0;
			_last = '\0';
		}

		std::string _pending;     // the line under way, up to max_line bytes
		std::uint64_t _length{0}; // its bytes so far
		char _last{'\0'};         // its last byte so far
	};
} // namespace tcmwd::check
