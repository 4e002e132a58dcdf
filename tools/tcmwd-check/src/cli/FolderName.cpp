#include "cli/FolderName.h"

#include <string_view>

namespace tcmwd::check
{
	namespace
	{
#ifdef _WIN32
		constexpr bool windows_names = true;
#else
		constexpr bool windows_names = false;
#endif

		[[nodiscard]] bool is_separator(std::filesystem::path::value_type a_c) noexcept
		{
			return a_c == '/' || (windows_names && a_c == '\\');
		}

		// "\\?\C:\Games\" goes to the file system as it is, without being normalised.
		[[nodiscard]] bool is_verbatim(const std::filesystem::path& a_path)
		{
			const auto& name = a_path.native();
			return windows_names && name.size() >= 4 && name[0] == '\\' && name[1] == '\\' && name[2] == '?' &&
			       name[3] == '\\';
		}

		// "\\server\share": where the share's name ends, or 0 when the name is no share's. The
		// share is part of the root; the library's lexical rules know nothing of it and would fold
		// the leading separators into one.
		[[nodiscard]] std::size_t share_end(const std::filesystem::path::string_type& a_name)
		{
			if (!windows_names || a_name.size() < 3 || !is_separator(a_name[0]) || !is_separator(a_name[1]) ||
			    is_separator(a_name[2])) {
				return 0;
			}
			auto end = a_name.size();
			std::size_t separators = 0;
			for (std::size_t i = 2; i < a_name.size(); ++i) {
				if (is_separator(a_name[i]) && ++separators == 2) {
					end = i;
					break;
				}
			}
			return end;
		}

		// Lexically normal, with no trailing separator unless it is the root's.
		[[nodiscard]] std::filesystem::path normal_without_trailing(const std::filesystem::path& a_path)
		{
			auto plain = a_path.lexically_normal();
			// "a/b/" has an empty last name: its folder is "a/b".
			if (!plain.has_filename() && plain.has_relative_path()) {
				plain = plain.parent_path();
			}
			return plain;
		}
	} // namespace

	std::filesystem::path plain_folder(const std::filesystem::path& a_named)
	{
		if (a_named.empty() || is_verbatim(a_named)) {
			return a_named;
		}
		const auto& name = a_named.native();
		if (const auto end = share_end(name)) {
			// What lies below the share is made plain as a path from a root of its own, so that ".."
			// stops at the share.
			std::filesystem::path root{name.substr(0, end)};
			root.make_preferred();
			if (end == name.size()) {
				return root;
			}
			return std::filesystem::path{root.native() + normal_without_trailing(name.substr(end)).native()};
		}
		return normal_without_trailing(a_named);
	}
} // namespace tcmwd::check
