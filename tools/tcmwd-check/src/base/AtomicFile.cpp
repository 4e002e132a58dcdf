/*
 * Writes a target by filling a partial file next to it and renaming that over the target. The
 * one-shot form wraps its bytes in a callback and goes through the piecewise form, which creates
 * the partial through FileCalls, hands a PartialSink to the callback, finishes and closes the
 * file, then renames. Once the partial exists, a failure on the way closes it before removing it.
 */
#include "base/AtomicFile.h"

#include <fmt/format.h>

#include "base/Files.h"
#include "base/RegularFile.h"
#include "base/Utf8.h"

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] std::string shown(const std::filesystem::path& a_path)
		{
			return visible_field(utf8(a_path));
		}

		[[nodiscard]] std::filesystem::path folder_of(const std::filesystem::path& a_target)
		{
			// A bare name such as "log.html" has no parent, so "." stands in and the current
			// folder is the one examined.
			return a_target.has_parent_path() ? a_target.parent_path() : std::filesystem::path{"."};
		}

		// Why the partial file could not be made: most often its folder is not there, or not a folder.
		[[nodiscard]] std::string create_problem(const std::filesystem::path& a_partial, std::error_code a_error)
		{
			// The folder is examined after the failure, just to choose the words; the error of the
			// create call itself is kept in each message.
			const auto folder = folder_of(a_partial);
			std::error_code error;
			const auto status = std::filesystem::status(folder, error);
			if (!std::filesystem::exists(status)) {
				return fmt::format("no such folder: {} ({})", shown(folder), system_words(a_error));
			}
			if (!std::filesystem::is_directory(status)) {
				return fmt::format("{} is not a folder ({})", shown(folder), system_words(a_error));
			}
			return fmt::format("{} (creating {})", system_words(a_error), shown(a_partial));
		}

		// The partial file as a sink: the first error stops the writing.
		class PartialSink final : public PieceSink
		{
		public:
			explicit PartialSink(NewFile& a_file) : _file(a_file) {}

			void put(std::string_view a_piece) override
			{
				// Later pieces are dropped, so error keeps the first cause rather than one that
				// followed from it.
				if (!error) {
					error = _file.write(a_piece);
				}
			}
			[[nodiscard]] bool failed() const override { return static_cast<bool>(error); }

			std::error_code error;

		private:
			NewFile& _file;
		};
	} // namespace

	std::filesystem::path partial_name(const std::filesystem::path& a_target)
	{
		// The suffix goes after the whole name, extension included: "out/log.html" gives
		// "out/log.html.tcmwd-check-partial", in the same folder, so the rename need not cross
		// file systems.
		auto name = a_target.filename();
		name += std::filesystem::path{std::string{partial_suffix}};
		return a_target.parent_path() / name;
	}

	std::optional<std::string> write_file(const std::filesystem::path& a_target, std::string_view a_bytes,
	                                      FileCalls& a_calls)
	{
		// Capturing the view is enough, since the callback runs before this call returns.
		return write_file_in_pieces(
		    a_target, [a_bytes](PieceSink& a_sink) { a_sink.put(a_bytes); }, a_calls);
	}

	std::optional<std::string> write_file_in_pieces(const std::filesystem::path& a_target,
	                                                const std::function<void(PieceSink&)>& a_write, FileCalls& a_calls)
	{
		std::error_code error;
		// A path ending in a separator, such as "out/", has no filename and is refused like an
		// existing folder, before anything is created.
		if (!a_target.has_filename() || std::filesystem::is_directory(a_target, error)) {
			return system_words(std::make_error_code(std::errc::is_a_directory));
		}
		const auto partial = partial_name(a_target);
		// Left by a checker that was ended half-way; a folder of that name stays and is named below.
		static_cast<void>(a_calls.remove(partial));
		auto file = a_calls.create(partial, error);
		if (!file) {
			return create_problem(partial, error);
		}
		const auto failed = [&](std::error_code a_error, std::string a_doing) {
			static_cast<void>(a_calls.remove(partial));
			return fmt::format("{} ({})", system_words(a_error), a_doing);
		};
		const auto writing = fmt::format("writing {}", shown(partial));
		PartialSink sink{*file};
		try {
			a_write(sink);
		} catch (...) {
			static_cast<void>(file->finish());
			// Destroyed before the removal, as in the other failing exits: Windows can refuse to
			// delete a file that is still open.
			file.reset();
			static_cast<void>(a_calls.remove(partial));
			throw;
		}
		// put returns nothing, so a callback can end normally after a failed write; the sink's
		// error has to be asked for here.
		if (sink.error) {
			static_cast<void>(file->finish());
			file.reset();
			return failed(sink.error, writing);
		}
		// An error from finish counts as a failed write, so the old target is not replaced.
		error = file->finish();
		file.reset();
		if (error) {
			return failed(error, writing);
		}
		for (int tried = 1;; ++tried) {
			error = a_calls.rename_over(partial, a_target);
			if (!error) {
				return std::nullopt;
			}
			// With 20 tries there are at most 19 pauses: the last failure returns before pausing,
			// and an error that is not momentary returns at once.
			if (tried == rename_tries || !a_calls.is_momentary(error)) {
				return failed(error, fmt::format("putting {} in the place of {}", shown(partial), shown(a_target)));
			}
			a_calls.pause();
		}
	}
} // namespace tcmwd::check
