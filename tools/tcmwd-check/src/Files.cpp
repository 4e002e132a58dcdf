/*
 * Walks a relative path down from a folder, one component at a time, accepting names that differ
 * only in ASCII letter case. Each step tries the exact name first and lists the folder only when
 * that fails. The first component without a match ends the walk with no result.
 */
#include "Files.h"

#include <algorithm>
#include <system_error>

namespace tcmwd::check
{
	namespace
	{
		[[nodiscard]] char fold(char a_c) noexcept
		{
			// Independent of the locale; bytes outside A to Z, UTF-8 sequences included, pass
			// unchanged.
			return a_c >= 'A' && a_c <= 'Z' ? static_cast<char>(a_c - 'A' + 'a') : a_c;
		}

		[[nodiscard]] bool same_ignoring_case(std::string_view a_lhs, std::string_view a_rhs) noexcept
		{
			return a_lhs.size() == a_rhs.size() && std::equal(a_lhs.begin(), a_lhs.end(), a_rhs.begin(),
			                                                  [](char l, char r) { return fold(l) == fold(r); });
		}
	} // namespace

	std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path& a_folder,
	                                                        std::string_view a_relative)
	{
		std::error_code error;
		auto current = a_folder;
		while (!a_relative.empty()) {
			const auto slash = a_relative.find('/');
			const auto component = a_relative.substr(0, slash);
			a_relative = slash == std::string_view::npos ? std::string_view{} : a_relative.substr(slash + 1);
			if (component.empty()) {
				// Leading, doubled and trailing slashes are skipped; an empty a_relative gives
				// back a_folder without a look at the disk.
				continue;
			}
			const auto exact = current / std::filesystem::path{std::u8string{component.begin(), component.end()}};
			if (std::filesystem::exists(exact, error)) {
				current = exact;
				continue;
			}
			std::optional<std::filesystem::path> found;
			// A folder that cannot be listed sets error, which ends the loop as if nothing
			// matched.
			for (std::filesystem::directory_iterator it{current, error}, end; !error && it != end;
			     it.increment(error)) {
				const auto name = it->path().filename().u8string();
				if (same_ignoring_case({reinterpret_cast<const char*>(name.data()), name.size()}, component)) {
					found = it->path();
					break;
				}
			}
			if (!found) {
				return std::nullopt;
			}
			current = *found;
		}
		return current;
	}
} // namespace tcmwd::check
