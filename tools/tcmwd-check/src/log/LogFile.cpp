#include "log/LogFile.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "log/LineSplitter.h"
#include "log/LogDecoder.h"

namespace tcmwd::check
{
	namespace
	{
		// Why a_path is no file to read, or nothing when it is a regular file (a link to one included).
		// A FIFO, a device or a socket is never opened: reading one may wait or go on for ever.
		[[nodiscard]] std::optional<std::string> not_a_log_file(const std::filesystem::path& a_path)
		{
			namespace fs = std::filesystem;
			std::error_code error;
			const auto status = fs::status(a_path, error);
			switch (status.type()) {
			case fs::file_type::regular:
				return std::nullopt;
			case fs::file_type::not_found: {
				std::error_code link_error;
				if (fs::is_symlink(fs::symlink_status(a_path, link_error))) {
					return "it is a link to a file that does not exist";
				}
				return "no such file";
			}
			case fs::file_type::directory:
				return "it is a folder";
			case fs::file_type::fifo:
				return "it is a FIFO (a named pipe), not a file";
			case fs::file_type::character:
			case fs::file_type::block:
				return "it is a device, not a file";
			case fs::file_type::socket:
				return "it is a socket, not a file";
			case fs::file_type::none:
				return error ? "it cannot be looked at: " + error.message() : std::string{"it cannot be looked at"};
			default:
				return "it is not a file";
			}
		}
	} // namespace

	std::optional<LogSummary> summarise_log_file(const std::filesystem::path& a_path, std::string& a_error)
	{
		if (auto why = not_a_log_file(a_path)) {
			a_error = std::move(*why);
			return std::nullopt;
		}
		errno = 0;
		std::ifstream file{a_path, std::ios::binary};
		if (!file) {
			const auto reason = errno;
			a_error = reason == 0 ? std::string{"it cannot be opened"}
			                      : "it cannot be opened: " + std::generic_category().message(reason);
			return std::nullopt;
		}
		constexpr std::size_t piece = std::size_t{1} << 20;
		std::vector<char> buffer(piece);
		LogSummariser summariser;
		LogDecoder decoder;
		LineSplitter splitter;
		const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) {
			summariser.line(a_line, a_length);
		};
		while (file) {
			file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
			const auto got = static_cast<std::size_t>(file.gcount());
			if (got == 0) {
				break;
			}
			splitter.feed(decoder.feed({buffer.data(), got}), on_line);
		}
		if (file.bad()) {
			a_error = "it could not be read to its end";
			return std::nullopt;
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
