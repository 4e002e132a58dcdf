#pragma once

// Reading a log file in pieces of a fixed size, line by line: the file is never held whole.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "log/LogSummary.h"

namespace tcmwd::check
{
	// Cuts a stream of bytes into lines at LF (a CR before it is dropped). A line longer than
	// max_line keeps its first max_line bytes.
	class LineSplitter
	{
	public:
		static constexpr std::size_t max_line = std::size_t{64} << 10;

		template <class OnLine> void feed(std::string_view a_bytes, OnLine&& a_onLine)
		{
			while (!a_bytes.empty()) {
				const auto end = a_bytes.find('\n');
				const auto piece = a_bytes.substr(0, end);
				if (end == std::string_view::npos) {
					keep(piece);
					return;
				}
				if (_pending.empty()) {
					a_onLine(without_cr(piece.substr(0, max_line)));
				} else {
					keep(piece);
					a_onLine(without_cr(_pending));
					_pending.clear();
				}
				a_bytes.remove_prefix(end + 1);
			}
		}

		// Hands on a last line without its line end; true when there was one.
		template <class OnLine> bool finish(OnLine&& a_onLine)
		{
			if (_pending.empty()) {
				return false;
			}
			a_onLine(without_cr(_pending));
			_pending.clear();
			return true;
		}

	private:
		static std::string_view without_cr(std::string_view a_line) noexcept
		{
			return a_line.ends_with('\r') ? a_line.substr(0, a_line.size() - 1) : a_line;
		}

		void keep(std::string_view a_piece)
		{
			const auto room = max_line - _pending.size();
			_pending.append(a_piece.substr(0, room));
		}

		std::string _pending; // the line under way
	};

	// The summary of the log file at a_path; empty with a_error set when it cannot be read.
	[[nodiscard]] std::optional<LogSummary> summarise_log_file(const std::filesystem::path& a_path,
	                                                           std::string& a_error);
} // namespace tcmwd::check
