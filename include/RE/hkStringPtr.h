#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace RE
{
	// The engine's string pointer: one word whose lowest bit is a flag of the engine's, never part of
	// the address. The engine owns the text; this system fills a slot only through SetStringPtr.
	struct hkStringPtr
	{
		static constexpr std::uint64_t kEngineFlag = 1;

		[[nodiscard]] const char* c_str() const noexcept
		{
			return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(word & ~kEngineFlag));
		}

		// An absent text reads as empty, so that no caller has to read through a null pointer.
		[[nodiscard]] std::string_view view() const noexcept
		{
			const char* text = c_str();
			return text ? std::string_view{text} : std::string_view{};
		}

		std::uint64_t word;
	};
	static_assert(sizeof(hkStringPtr) == 0x8);
	static_assert(offsetof(hkStringPtr, word) == 0x0);
} // namespace RE
