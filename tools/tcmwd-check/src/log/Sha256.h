#pragma once

// SHA-256 and base64: the page's policy names its one script and its one style by the base64 of their
// SHA-256, as browsers compute it from the bytes between the tags.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tcmwd::check
{
	[[nodiscard]] std::array<std::uint8_t, 32> sha256(std::string_view a_bytes) noexcept;

	// With padding, in the standard alphabet.
	[[nodiscard]] std::string base64(std::span<const std::uint8_t> a_bytes);
} // namespace tcmwd::check
