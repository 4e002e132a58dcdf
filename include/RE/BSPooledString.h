#pragma once

#include <cstddef>
#include <cstdint>

namespace RE
{
	// A handle to a text in the engine's string pool. The pool hands out one address per text, so
	// handles compare by address; the empty text may be null or a zero-length entry.
	struct BSPooledString
	{
		// The pool's entry, which lies right before the text.
		struct entry_t
		{
			std::uint8_t pad00[0x10];
			std::uint32_t lengthAndFlags;
			std::uint32_t pad14;
		};

		static constexpr std::uint32_t kLengthMask = 0xFFFFFF;

		[[nodiscard]] static const entry_t* entry_of(const char* a_text) noexcept
		{
			return reinterpret_cast<const entry_t*>(a_text) - 1;
		}

		[[nodiscard]] std::uint32_t length() const noexcept
		{
			return data ? entry_of(data)->lengthAndFlags & kLengthMask : 0;
		}
		[[nodiscard]] bool empty() const noexcept { return length() == 0; }

		friend bool operator==(const BSPooledString& a_lhs, const BSPooledString& a_rhs) noexcept
		{
			return a_lhs.data == a_rhs.data || (a_lhs.empty() && a_rhs.empty());
		}

		const char* data;
	};
	static_assert(sizeof(BSPooledString) == 0x8);
	static_assert(sizeof(BSPooledString::entry_t) == 0x18);
	static_assert(offsetof(BSPooledString::entry_t, lengthAndFlags) == 0x10);
} // namespace RE
