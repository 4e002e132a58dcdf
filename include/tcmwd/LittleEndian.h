#pragma once

// Numbers stored least significant byte first, as the game's machine code, the address library
// files and Windows executables all store them: the one reader and the one writer of such bytes,
// whatever the machine's own byte order.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace tcmwd
{
	// The types a buffer of raw bytes comes in.
	template <class B>
	concept ByteType = std::same_as<B, std::byte> || std::same_as<B, unsigned char> || std::same_as<B, char> ||
	                   std::same_as<B, signed char>;

	// The value of the a_size bytes at a_bytes, a_size at most sizeof(T), the missing high bytes
	// zero. A signed T takes the bits of the unsigned value of its size (two's complement).
	template <std::integral T, ByteType B>
	[[nodiscard]] constexpr T load_le(const B* a_bytes, std::size_t a_size = sizeof(T)) noexcept
	{
		using U = std::make_unsigned_t<T>;
		U value = 0;
		if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
			for (std::size_t i = a_size; i > 0; --i) {
				value = static_cast<U>(static_cast<U>(value << 8) | static_cast<unsigned char>(a_bytes[i - 1]));
			}
		} else {
			// On a little-endian machine the bytes are the value: one load.
			std::memcpy(&value, a_bytes, a_size);
		}
		return static_cast<T>(value);
	}

	// Writes the low a_size bytes of a_value (a_size at most sizeof(T)) to a_bytes, the lowest first.
	template <std::integral T, ByteType B>
	constexpr void store_le(B* a_bytes, T a_value, std::size_t a_size = sizeof(T)) noexcept
	{
		using U = std::make_unsigned_t<T>;
		auto bits = static_cast<U>(a_value);
		for (std::size_t i = 0; i < a_size; ++i) {
			a_bytes[i] = static_cast<B>(static_cast<unsigned char>(bits & 0xFFu));
			bits = static_cast<U>(bits >> 8);
		}
	}

	// The value of sizeof(T) bytes at a_offset of a_bytes; absent when they are not all there.
	template <std::integral T, ByteType B>
	[[nodiscard]] constexpr std::optional<T> read_le(std::span<const B> a_bytes, std::size_t a_offset) noexcept
	{
		if (a_offset > a_bytes.size() || a_bytes.size() - a_offset < sizeof(T)) {
			return std::nullopt;
		}
		return load_le<T>(a_bytes.data() + a_offset);
	}
} // namespace tcmwd
