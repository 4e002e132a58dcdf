#include "cli/FolderName.h"

#include <algorithm>
#include <string_view>

#include "base/Program.h"

namespace tcmwd::check
{
	namespace
	{
#ifdef _WIN32
		constexpr bool windows_names = true;
#else
		constexpr bool windows_names = false;
#endif
		using Name = std::filesystem::path::string_type;

		[[nodiscard]] bool is_separator(std::filesystem::path::value_type a_c) noexcept
		{
			return a_c == '/' || (windows_names && a_c == '\\');
		}

		// "\\?\C:\Games\" goes to the file system as it is, without being normalised.
		[[nodiscard]] bool is_verbatim(const Name& a_name)
		{
			return windows_names && a_name.size() >= 4 && a_name[0] == '\\' && a_name[1] == '\\' && a_name[2] == '?' &&
			       a_name[3] == '\\';
		}

		// "\\.\C:\": the system's device names, normalised as other names are.
		[[nodiscard]] bool is_device(const Name& a_name)
		{
			return windows_names && a_name.size() >= 4 && is_separator(a_name[0]) && is_separator(a_name[1]) &&
			       a_name[2] == '.' && is_separator(a_name[3]);
		}

		// Where the name's component that starts at a_at ends (at a separator, or the name's end).
		[[nodiscard]] std::size_t component_end(const Name& a_name, std::size_t a_at)
		{
			while (a_at < a_name.size() && !is_separator(a_name[a_at])) {
				++a_at;
			}
			return a_at;
		}

		[[nodiscard]] bool is_unc_word(const Name& a_name, std::size_t a_at)
		{
			const auto end = component_end(a_name, a_at);
			if (end - a_at != 3) {
				return false;
			}
			const auto upper = [&](std::size_t i) {
				const std::filesystem::path::value_type c = a_name[a_at + i];
				return c >= 'a' && c <= 'z' ? static_cast<std::filesystem::path::value_type>(c - 'a' + 'A') : c;
			};
			return upper(0) == 'U' && upper(1) == 'N' && upper(2) == 'C';
		}

		// The length of the root of a name that the library's Windows port does not see as one,
		// without its trailing separator: "\\?\C:", "\\?\UNC\server\share", "\\.\C:",
		// "\\server\share". 0 for every other name.
		[[nodiscard]] std::size_t special_root(const Name& a_name)
		{
			if (!windows_names || a_name.size() < 3 || !is_separator(a_name[0]) || !is_separator(a_name[1]) ||
			    is_separator(a_name[2])) {
				return 0;
			}
			std::size_t components = 2; // a share's server and name
			std::size_t at = 2;
			if (is_verbatim(a_name) || is_device(a_name)) {
				at = 4;
				components = 1; // "C:", "Volume{...}"
				if (is_unc_word(a_name, at)) {
					at = component_end(a_name, at) + 1;
					components = 2;
				}
			}
			for (std::size_t i = 0; i < components && at <= a_name.size(); ++i) {
				at = component_end(a_name, at);
				if (i + 1 < components) {
					++at;
				}
			}
			return std::min(at, a_name.size());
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
		const auto& name = a_named.native();
		if (a_named.empty() || is_verbatim(name)) {
			return a_named;
		}
		if (const auto end = special_root(name)) {
			// What lies below the root is made plain as a path from a root of its own, so that ".."
			// stops at it.
			std::filesystem::path root{name.substr(0, end)};
			root.make_preferred();
			if (end == name.size()) {
				return root;
			}
			return std::filesystem::path{root.native() + normal_without_trailing(name.substr(end)).native()};
		}
		return normal_without_trailing(a_named);
	}

	bool is_absolute_name(const std::filesystem::path& a_path)
	{
		return a_path.is_absolute() || special_root(a_path.native()) > 0;
	}

	std::filesystem::path absolute_folder(const std::filesystem::path& a_path)
	{
		if (is_absolute_name(a_path)) {
			return plain_folder(a_path);
		}
		// Against the folder the player came through, so that ".." is the one above it.
		return plain_folder(absolute_as_came(a_path));
	}

	std::optional<std::filesystem::path> folder_above(const std::filesystem::path& a_path)
	{
		const auto& name = a_path.native();
		const auto root = special_root(name);
		if (root == 0) {
			if (!a_path.has_relative_path()) {
				return std::nullopt;
			}
			return a_path.parent_path();
		}
		// Past the root and its separator, the last component and the separators before it go.
		auto end = name.size();
		while (end > root && is_separator(name[end - 1])) {
			--end;
		}
		if (end <= root + 1) {
			return std::nullopt;
		}
		while (end > root + 1 && !is_separator(name[end - 1])) {
			--end;
		}
		while (end > root + 1 && is_separator(name[end - 1])) {
			--end;
		}
		// The root keeps its separator: "\\?\C:\".
		return std::filesystem::path{name.substr(0, std::max(end, root + 1))};
	}
} // namespace tcmwd::check
