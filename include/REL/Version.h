#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace REL
{
	// Four unsigned 16-bit parts, ordered part by part: major, minor, patch, build.
	class Version
	{
	public:
		using value_type = std::uint16_t;

		constexpr Version() noexcept = default;
		constexpr Version(value_type a_major, value_type a_minor, value_type a_patch = 0,
		                  value_type a_build = 0) noexcept
		    : _parts{a_major, a_minor, a_patch, a_build}
		{}

		[[nodiscard]] constexpr value_type major() const noexcept { return _parts[0]; }
		[[nodiscard]] constexpr value_type minor() const noexcept { return _parts[1]; }
		[[nodiscard]] constexpr value_type patch() const noexcept { return _parts[2]; }
		[[nodiscard]] constexpr value_type build() const noexcept { return _parts[3]; }
		[[nodiscard]] constexpr value_type operator[](std::size_t a_index) const noexcept { return _parts[a_index]; }

		// 8/8/12/4 bits: major 31-24, minor 23-16, patch 15-4, build 3-0; each part masked to its width.
		[[nodiscard]] constexpr std::uint32_t pack() const noexcept
		{
			return ((static_cast<std::uint32_t>(_parts[0]) & 0xFF) << 24) |
			       ((static_cast<std::uint32_t>(_parts[1]) & 0xFF) << 16) |
			       ((static_cast<std::uint32_t>(_parts[2]) & 0xFFF) << 4) |
			       (static_cast<std::uint32_t>(_parts[3]) & 0xF);
		}

		[[nodiscard]] static constexpr Version unpack(std::uint32_t a_packed) noexcept
		{
			return {static_cast<value_type>(a_packed >> 24), static_cast<value_type>((a_packed >> 16) & 0xFF),
			        static_cast<value_type>((a_packed >> 4) & 0xFFF), static_cast<value_type>(a_packed & 0xF)};
		}

		// Each part in decimal, joined by the separator.
		[[nodiscard]] std::string to_string(std::string_view a_separator = "-") const;
		[[nodiscard]] std::wstring to_wstring(std::wstring_view a_separator = L"-") const;

		friend constexpr bool operator==(const Version&, const Version&) noexcept = default;
		friend constexpr std::strong_ordering operator<=>(const Version& a_lhs, const Version& a_rhs) noexcept
		{
			return a_lhs._parts <=> a_rhs._parts;
		}

	private:
		std::array<value_type, 4> _parts{};
	};

	// The runtime family, decided by the minor part of the executable's product version alone.
	enum class Runtime : std::uint8_t
	{
		AE = 1,
		SE = 2,
		VR = 4,
	};

	[[nodiscard]] constexpr Runtime runtime_of(const Version& a_version) noexcept
	{
		switch (a_version.minor()) {
		case 4:
			return Runtime::VR;
		case 6:
			return Runtime::AE;
		default:
			return Runtime::SE;
		}
	}

	// The one of three per-runtime values that belongs to a_runtime: every record that names
	// something per runtime (ids, offsets, the plugin's id table) chooses through here.
	template <class T> [[nodiscard]] constexpr T for_runtime(Runtime a_runtime, T a_se, T a_ae, T a_vr) noexcept
	{
		switch (a_runtime) {
		case Runtime::AE:
			return a_ae;
		case Runtime::VR:
			return a_vr;
		case Runtime::SE:
			break;
		}
		return a_se;
	}

	// One part of a ProductVersion text, as written and as the plugin reads it.
	struct ProductVersionPart
	{
		std::wstring_view written; // its sign and digits as the text holds them: "70000", "-1"
		Version::value_type read{0};
		bool read_otherwise{false}; // the number written is not the one read: above 65535, or below 0
	};

	struct ProductVersionParts
	{
		std::array<ProductVersionPart, 4> parts{};
		std::size_t count{0}; // the pieces the text has, at most four; the missing ones read as 0
	};

	// Reads a ProductVersion text: split at '.', the first four pieces are the parts (decimal,
	// leading white space and a sign accepted, reading stops at the first non-digit, low 16 bits
	// kept); missing parts stay 0, further pieces are ignored. Absent when a piece that is read
	// holds no decimal number at all. The parts' written texts are views into a_text.
	[[nodiscard]] std::optional<ProductVersionParts> product_version_parts(std::wstring_view a_text);

	// The version product_version_parts reads.
	[[nodiscard]] std::optional<Version> parse_product_version(std::wstring_view a_text);
} // namespace REL
