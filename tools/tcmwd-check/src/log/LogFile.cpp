#include "log/LogFile.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <system_error>
#include <vector>

#include "base/RegularFile.h"
#include "log/LineSplitter.h"
#include "log/LogDecoder.h"

namespace tcmwd::check
{
	namespace
	{
		// What a name that is no regular file is, in words.
		[[nodiscard]] std::string what_it_is(const RegularFile& a_file, const std::filesystem::path& a_path)
		{
			namespace fs = std::filesystem;
			switch (a_file.state()) {
			case FileState::regular:
				break;
			case FileState::missing:
				return "no such file";
			case FileState::dangling_link:
				return "it is a link to a file that does not exist";
			case FileState::folder:
				return "it is a folder";
			case FileState::unreadable:
				return "it cannot be opened: " + system_words(a_file.error());
			case FileState::not_a_file: {
				std::error_code error;
				switch (fs::status(a_path, error).type()) {
				case fs::file_type::fifo:
					return "it is a FIFO (a named pipe), not a file";
				case fs::file_type::character:
				case fs::file_type::block:
					return "it is a device, not a file";
				case fs::file_type::socket:
					return "it is a socket, not a file";
				default:
					return "it is not a file";
				}
			}
			}
			return {};
		}
	} // namespace

	std::optional<LogSummary> summarise_log_file(const std::filesystem::path& a_path, std::string& a_error,
	                                             std::size_t a_budget)
	{
		// Only a regular file is opened: a FIFO, a device or a socket may wait or go on for ever.
		auto file = RegularFile::open(a_path);
		if (!file.is_open()) {
			a_error = what_it_is(file, a_path);
			return std::nullopt;
		}
		constexpr std::size_t piece = std::size_t{1} << 20;
		std::vector<std::byte> buffer(piece);
		LogSummariser summariser{a_budget};
		LogDecoder decoder;
		LineSplitter splitter;
		const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) {
			summariser.line(a_line, a_length);
		};
		// The file as it was when opened: what the game writes meanwhile is left for the next read.
		for (std::uint64_t at = 0; at < file.size();) {
			const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece, file.size() - at));
			const auto got = file.read_at(at, std::span{buffer}.first(wanted));
			if (got == 0) {
				if (file.error()) {
					a_error = "it could not be read to its end: " + system_words(file.error());
					return std::nullopt;
				}
				break; // it shrank
			}
			splitter.feed(decoder.feed({reinterpret_cast<const char*>(buffer.data()), got}), on_line);
			at += got;
		}
		splitter.feed(decoder.finish(), on_line);
		if (splitter.finish(on_line)) {
			summariser.cut_last_line();
		}
		// Taken after the reading: a game that is writing changes the file meanwhile.
		std::error_code time_error;
		const auto changed = std::filesystem::last_write_time(a_path, time_error);
		if (!time_error) {
			const auto age = std::filesystem::file_time_type::clock::now() - changed;
			if (age < still_written_within && age > -still_written_within) {
				summariser.changed_lately();
			}
		}
		return summariser.finish();
	}
} // namespace tcmwd::check
