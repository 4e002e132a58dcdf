#pragma once

// The system's calls on files that the checker makes where a file must not be harmed: the identity
// of a file whatever name or link reaches it, and the steps of writing a new file beside its target
// (reading one is base/RegularFile's). Each failure comes with the system's own error, so that
// what the player reads is the reason (permission denied, no space left), not a guess.
// The system's side lies in src/posix and src/windows.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tcmwd::check
{
	// A file as the system knows it: device and inode, or volume serial number and file index. Two
	// names, a link and a hard link of one file have the same identity.
	struct FileIdentity
	{
		std::uint64_t volume{0};
		std::uint64_t index{0};

		friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
	};

	// The identity of the file a name leads to (links followed); absent when there is none.
	[[nodiscard]] std::optional<FileIdentity> file_identity(const std::filesystem::path& a_path);

	// A file being written, created new by FileCalls::create.
	class NewFile
	{
	public:
		virtual ~NewFile() = default;
		// All of a_bytes, or the error that stopped it.
		[[nodiscard]] virtual std::error_code write(std::string_view a_bytes) = 0;
		// Puts what was written on the disk and closes the file; a full disk may only say so here.
		[[nodiscard]] virtual std::error_code finish() = 0;
	};

	// The steps of writing a file beside its target and putting it in the target's place; tests
	// give a writer calls that fail on purpose.
	class FileCalls
	{
	public:
		virtual ~FileCalls() = default;
		// A new regular file of that name; nothing that is there already is opened or followed.
		[[nodiscard]] virtual std::unique_ptr<NewFile> create(const std::filesystem::path& a_path,
		                                                      std::error_code& a_error) = 0;
		// Removes a file or a link (never what it leads to); nothing there is no error.
		[[nodiscard]] virtual std::error_code remove(const std::filesystem::path& a_path) = 0;
		// Puts a_from in a_to's place in one step; a link at a_to is replaced, its target left alone.
		[[nodiscard]] virtual std::error_code rename_over(const std::filesystem::path& a_from,
		                                                  const std::filesystem::path& a_to) = 0;
		// Whether a refusal may pass in a moment (on Windows a scanner or a browser that holds the
		// file); then the rename is tried again after pause().
		[[nodiscard]] virtual bool is_momentary(std::error_code a_error) const = 0;
		virtual void pause() = 0;
	};

	[[nodiscard]] FileCalls& system_file_calls();
} // namespace tcmwd::check
