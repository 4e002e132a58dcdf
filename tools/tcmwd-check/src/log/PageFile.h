#pragma once

// The page's file. The checker writes a page only where nothing would be lost: a new name, or a
// page it wrote before, never the log it reads (under whatever name or link) and never another
// file (a player who swapped two arguments must not lose the game's executable or an only log).
// Its pages say that it wrote them; those of its first release, which do not, are known by their
// head.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	// The tag in each page's head: <meta name="generator" content="tcmwd-check <version>">.
	[[nodiscard]] std::string page_generator_tag();

	// Whether the first bytes of a file are those of a page this checker wrote.
	[[nodiscard]] bool is_own_page(std::string_view a_start);

	// Why the page may not go to a_page when a_logs are read; empty when it may. Decided before
	// anything is read or written; a page that then cannot be written is another matter.
	[[nodiscard]] std::optional<std::string> page_refusal(const std::filesystem::path& a_page,
	                                                      std::span<const std::filesystem::path> a_logs);
} // namespace tcmwd::check
