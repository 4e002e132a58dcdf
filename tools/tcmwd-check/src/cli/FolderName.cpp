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

		// "\\server\share\": the share is part of the root, whose separator stays.
		[[nodiscard]] bool is_share_root(const std::filesystem::path& a_path)
		{
			const auto root = a_path.root_name().native();
			if (!windows_names || root.size() < 3 || !is_separator(root[0]) || !is_separator(root[1])) {
				return false;
			}
			std::size_t names = 0;
			for (const auto& part : a_path.relative_path()) {
				names += part.empty() ? 0 : 1;
			}
			return names <= 1;
		}
	} // namespace

	std::filesystem::path plain_folder(const std::filesystem::path& a_named)
	{
		if (a_named.empty() || is_verbatim(a_named)) {
			return a_named;
		}
		auto plain = a_named.lexically_normal();
		// "a/b/" has an empty last name: its folder is "a/b".
		if (!plain.has_filename() && plain.has_relative_path() && !is_share_root(plain)) {
			plain = plain.parent_path();
		}
		return plain;
	}
} // namespace tcmwd::check
