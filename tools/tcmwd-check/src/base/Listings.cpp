#include "base/Listings.h"

#include <utility>

#include "base/FolderListing.h"

namespace tcmwd::check
{
	namespace
	{
#ifdef _WIN32
		// No Windows name holds a backslash: there it separates components as well.
		constexpr std::string_view separators = "/\\";
#else
		constexpr std::string_view separators = "/";
#endif

		// The next component of a relative name, taken off its front; empty components are skipped.
		[[nodiscard]] std::string_view next_component(std::string_view& a_relative) noexcept
		{
			while (!a_relative.empty()) {
				const auto slash = a_relative.find_first_of(separators);
				const auto component = a_relative.substr(0, slash);
				a_relative = slash == std::string_view::npos ? std::string_view{} : a_relative.substr(slash + 1);
				if (!component.empty()) {
					return component;
				}
			}
			return {};
		}

		// The key of an absent folder: spelled as asked, behind a character no name holds, so that it
		// never meets a folder that is there.
		constexpr char absent_mark = '\0';
	} // namespace

	Listings::Listings(std::filesystem::path a_gameFolder) : _gameFolder(std::move(a_gameFolder)) {}

	std::unique_ptr<FolderView> Listings::make_view(const std::string&,
	                                                const std::optional<std::filesystem::path>& a_path)
	{
		return std::make_unique<FolderListing>(a_path);
	}

	const FolderView& Listings::view(const std::string& a_key, const std::optional<std::filesystem::path>& a_path)
	{
		auto at = _views.find(a_key);
		if (at == _views.end()) {
			at = _views.emplace(a_key, make_view(a_key, a_path)).first;
		}
		return *at->second;
	}

	const FolderView& Listings::folder(std::string_view a_relative)
	{
		std::string key;
		const FolderView* current = &view(key, _gameFolder);
		for (auto component = next_component(a_relative); !component.empty(); component = next_component(a_relative)) {
			const auto entry = current->find(component);
			if (!entry) {
				key += absent_mark;
				key += component;
				return view(key, std::nullopt);
			}
			key += key.empty() ? "" : "/";
			key += entry->name;
			current = &view(key, entry->path);
		}
		return *current;
	}

	std::optional<ListedEntry> Listings::find(std::string_view a_relative)
	{
		while (!a_relative.empty() && separators.find(a_relative.back()) != std::string_view::npos) {
			a_relative.remove_suffix(1);
		}
		const auto slash = a_relative.find_last_of(separators);
		const auto name = slash == std::string_view::npos ? a_relative : a_relative.substr(slash + 1);
		const auto& above = folder(slash == std::string_view::npos ? std::string_view{} : a_relative.substr(0, slash));
		if (name.empty()) {
			return std::nullopt;
		}
		return above.find(name);
	}

	std::optional<std::filesystem::path> Listings::find_path(std::string_view a_relative)
	{
		auto entry = find(a_relative);
		return entry ? std::optional{std::move(entry->path)} : std::nullopt;
	}
} // namespace tcmwd::check
