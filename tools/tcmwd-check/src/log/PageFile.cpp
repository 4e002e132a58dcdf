#include "log/PageFile.h"

#include <fmt/format.h>

#include "base/Files.h"
#include "base/RegularFile.h"
#include "base/SystemFiles.h"
#include "base/Utf8.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view generator_start = "<meta name=\"generator\" content=\"tcmwd-check ";
		constexpr std::string_view page_start = "<!DOCTYPE html>";
		// A page's head up to its title and generator lies well inside this.
		constexpr std::size_t head_looked_at = 8192;
#ifdef _WIN32
		constexpr bool windows_names = true; // the same name in another letter case
#else
		constexpr bool windows_names = false;
#endif

		[[nodiscard]] bool same_name(const std::filesystem::path& a_lhs, const std::filesystem::path& a_rhs)
		{
			std::error_code lhsError;
			std::error_code rhsError;
			const auto lhs = utf8(std::filesystem::absolute(a_lhs, lhsError).lexically_normal());
			const auto rhs = utf8(std::filesystem::absolute(a_rhs, rhsError).lexically_normal());
			if (lhsError || rhsError) {
				return false;
			}
			return windows_names ? same_ignoring_case(lhs, rhs) : lhs == rhs;
		}

		[[nodiscard]] std::string shown(const std::filesystem::path& a_path)
		{
			return visible_field(utf8(a_path));
		}
	} // namespace

	std::string page_generator_tag()
	{
		return fmt::format("{}{}\">", generator_start, TCMWD_PLUGIN_VERSION);
	}

	bool is_own_page(std::string_view a_start)
	{
		if (!a_start.starts_with(page_start)) {
			return false;
		}
		const auto head = a_start.substr(0, a_start.find("</head>"));
		const auto first_title = fmt::format("<title>{} log</title>", TCMWD_PLUGIN_NAME);
		return head.find(generator_start) != std::string_view::npos || head.find(first_title) != std::string_view::npos;
	}

	std::optional<std::string> page_refusal(const std::filesystem::path& a_page,
	                                        std::span<const std::filesystem::path> a_logs)
	{
		const auto page = file_identity(a_page);
		for (const auto& log : a_logs) {
			// A log that is not there (yet) is the same file by its name alone.
			if (page ? file_identity(log) == page : same_name(log, a_page)) {
				return fmt::format("{} is the log being read{}, so the page is not written over it: name another "
				                   "file for the page, such as {}-page.html",
				                   shown(a_page),
				                   log == a_page ? "" : fmt::format(" (the same file as {})", shown(log)),
				                   shown(a_page.stem()));
			}
		}
		if (!page) {
			// Nothing there, or a link that leads nowhere: the page takes the name.
			return std::nullopt;
		}
		std::error_code error;
		if (std::filesystem::is_directory(a_page, error)) {
			// Not refused: the writer says it is a folder, as it says any other reason.
			return std::nullopt;
		}
		auto file = RegularFile::open(a_page);
		const auto advice = "name a file that is not there yet (tcmwd-check writes over no file but its own pages)";
		if (file.state() == FileState::folder || file.state() == FileState::not_a_file) {
			return fmt::format("{} is not a regular file, so the page is not written there: {}", shown(a_page), advice);
		}
		const auto head = file.is_open() ? file.read_start(head_looked_at) : std::string{};
		// A read that failed, or a file gone since its identity was taken: not known to be a page.
		auto read_error = file.error();
		if (file.state() == FileState::missing || file.state() == FileState::dangling_link) {
			read_error = std::make_error_code(std::errc::no_such_file_or_directory);
		}
		if (read_error) {
			return fmt::format("{} is there and cannot be read ({}), so it is not known to be a page tcmwd-check "
			                   "wrote: {}",
			                   shown(a_page), system_words(read_error), advice);
		}
		if (!is_own_page(head)) {
			return fmt::format("{} is there and is not a page tcmwd-check wrote, so the page is not written over "
			                   "it: {}",
			                   shown(a_page), advice);
		}
		return std::nullopt;
	}
} // namespace tcmwd::check
