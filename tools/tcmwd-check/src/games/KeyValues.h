#pragma once

// Steam's text format for its library list and its application manifests: nested "key" "value"
// pairs and "key" { ... } blocks, keys compared without regard to letter case, as Steam reads them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tcmwd::check
{
	struct KeyValues
	{
		std::string key;
		std::string value;            // of a pair; empty for a block
		std::vector<KeyValues> items; // of a block
		bool block{false};

		// The first item of the block with the key, whatever its letter case.
		[[nodiscard]] const KeyValues* find(std::string_view a_key) const noexcept;
	};

	// The top level of a file; absent when the text is not well formed (an unclosed block or quote,
	// a key without a value). A UTF-8 byte-order mark at the start is skipped.
	[[nodiscard]] std::optional<std::vector<KeyValues>> parse_key_values(std::string_view a_text);

	[[nodiscard]] bool same_key(std::string_view a_lhs, std::string_view a_rhs) noexcept;
} // namespace tcmwd::check
