/*
 * Reads a log in pieces, cuts each line at its bracketed fields and counts the lines per thread. A
 * line split between two pieces is put together in a carry string before it is cut.
 */
#include "FourFields.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace tcmwd::bench
{
	FieldCounts four_fields(const std::filesystem::path& a_path)
	{
		FieldCounts out;
		std::ifstream file{a_path, std::ios::binary};
		std::vector<char> buffer(log_piece);
		std::string carry;
		std::string_view last_thread;
		std::uint64_t* last_count = nullptr;
		const auto line = [&](std::string_view a_line) {
			++out.lines;
			// Each search starts behind the last find. In "[t] [info] [7] hello" the ends are at
			// 2, 9 and 13, the thread is "7" and the message has 20 - 13 - 2 = 5 bytes.
			const auto time_end = a_line.find("] [");
			const auto level_end = time_end == std::string_view::npos ? time_end : a_line.find("] [", time_end + 3);
			const auto thread_end = level_end == std::string_view::npos ? level_end : a_line.find("] ", level_end + 3);
			if (thread_end == std::string_view::npos) {
				return;
			}
			const auto thread = a_line.substr(level_end + 3, thread_end - level_end - 3);
			// The message's size keeps the cut from being optimised away.
			out.message_bytes += a_line.size() - thread_end - 2;
			// A run of lines from one thread skips the map and the string for its key.
			if (last_count && thread == last_thread) {
				++*last_count;
				return;
			}
			auto& count = out.per_thread[std::string{thread}];
			++count;
			last_count = &count;
			// Views the map's own key, because the line's memory is reused.
			last_thread = out.per_thread.find(std::string{thread})->first;
		};
		while (file) {
			file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
			const auto got = static_cast<std::size_t>(file.gcount());
			std::string_view rest{buffer.data(), got};
			while (!rest.empty()) {
				const auto* end = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size()));
				if (!end) {
					carry.append(rest);
					break;
				}
				auto text = rest.substr(0, static_cast<std::size_t>(end - rest.data()));
				if (!carry.empty()) {
					carry.append(text);
					// Views carry, which is therefore cleared only after the line is counted.
					text = carry;
				}
				line(text.ends_with('\r') ? text.substr(0, text.size() - 1) : text);
				carry.clear();
				rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
			}
		}
		return out;
	}
} // namespace tcmwd::bench
