#pragma once

// A file the checker reads, opened only when it is a regular file: a FIFO, a device or a socket
// under a name the checker looks for is never opened for reading (a link to a terminal would read
// the keyboard, a FIFO would wait for a writer for ever), and a file is read in the parts asked
// for, never more. What keeps a file from being opened is told apart, with the system's words.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace tcmwd::check
{
	enum class FileState : std::uint8_t
	{
		regular,       // opened: a regular file, a link to one included
		missing,       // nothing carries the name
		dangling_link, // a link whose target is not there
		folder,        // a folder, or a link to one
		not_a_file,    // a FIFO, a device, a socket, or a link to one
		unreadable,    // there, but the system refuses to open or read it (the error says why)
	};

	class RegularFile
	{
	public:
		struct Handle; // the system's, in the system's folder

		// Opens a_path for reading, with other readers and writers allowed.
		[[nodiscard]] static RegularFile open(const std::filesystem::path& a_path) noexcept;

		RegularFile() noexcept;
		RegularFile(RegularFile&&) noexcept;
		RegularFile& operator=(RegularFile&&) noexcept;
		~RegularFile();

		[[nodiscard]] FileState state() const noexcept { return _state; }
		[[nodiscard]] bool is_open() const noexcept { return _state == FileState::regular; }
		// Why the system refused, for unreadable.
		[[nodiscard]] const std::error_code& error() const noexcept { return _error; }
		// Its size when opened.
		[[nodiscard]] std::uint64_t size() const noexcept { return _size; }

		// Reads up to a_into.size() bytes from a_offset: how many were read, fewer at the file's
		// end (a file that shrank meanwhile included); 0 with error() set when the read fails.
		[[nodiscard]] std::size_t read_at(std::uint64_t a_offset, std::span<std::byte> a_into) noexcept;
		// The first a_limit bytes (fewer in a shorter file); empty with error() set when the read fails.
		[[nodiscard]] std::string read_start(std::size_t a_limit);

	private:
		FileState _state{FileState::missing};
		std::error_code _error;
		std::uint64_t _size{0};
		std::unique_ptr<Handle> _handle;
	};

	// The system's words for an error, as a sentence goes on: "permission denied", "no space left
	// on device"; the system's capital and full stop dropped, an upper-case word ("UNC") kept.
	[[nodiscard]] std::string system_words(const std::error_code& a_error);
} // namespace tcmwd::check
