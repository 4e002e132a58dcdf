#pragma once

// The binary address library file: its header, its entry stream and the sorted table it decodes
// into. Everything here works on bytes already in memory; reading the file and reporting
// failures is the loader's business.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "REL/Version.h"
#include "tcmwd/LittleEndian.h"

namespace REL
{
	// One table entry: an id and its offset from the executable's load address.
	struct AddressEntry
	{
		std::uint64_t id;
		std::uint64_t offset;

		friend constexpr bool operator==(const AddressEntry&, const AddressEntry&) noexcept = default;
	};
	static_assert(sizeof(AddressEntry) == 0x10);
	static_assert(offsetof(AddressEntry, id) == 0x0);
	static_assert(offsetof(AddressEntry, offset) == 0x8);

	// What the loader keeps of a file header.
	struct AddressLibraryHeader
	{
		Version version;
		std::int32_t pointer_size{0};
		std::int32_t address_count{0};
	};

	// Little-endian reads of fixed-size values and skips over a file held in memory. A read past
	// the end fails and leaves the position where it was.
	class AddressLibraryStream
	{
	public:
		constexpr AddressLibraryStream() noexcept = default;
		explicit constexpr AddressLibraryStream(std::span<const std::byte> a_bytes) noexcept : _bytes(a_bytes) {}

		template <class T> [[nodiscard]] bool read(T& a_value) noexcept
		{
			static_assert(std::is_integral_v<T>);
			if (remaining() < sizeof(T)) {
				return false;
			}
			a_value = tcmwd::load_le<T>(_bytes.data() + _position);
			_position += sizeof(T);
			return true;
		}

		[[nodiscard]] bool skip(std::size_t a_count) noexcept
		{
			if (remaining() < a_count) {
				return false;
			}
			_position += a_count;
			return true;
		}

		[[nodiscard]] std::size_t position() const noexcept { return _position; }
		[[nodiscard]] std::size_t remaining() const noexcept { return _bytes.size() - _position; }
		[[nodiscard]] std::span<const std::byte> rest() const noexcept { return _bytes.subspan(_position); }

	private:
		std::span<const std::byte> _bytes;
		std::size_t _position{0};
	};

	enum class AddressLibraryStatus : std::uint8_t
	{
		ok,
		truncated,              // the file ends inside the header or the entry stream
		format_mismatch,        // the format number differs from the expected one
		negative_name_length,   // the header's name length is below zero
		negative_address_count, // the header's entry count is below zero
		unhandled_type,         // a type byte whose id coding is not one of the eight
		bad_pointer_size,       // a scaled entry in a file whose pointer size is not positive
	};

	struct AddressLibraryHeaderResult
	{
		AddressLibraryStatus status{AddressLibraryStatus::ok};
		std::int32_t format{0};      // as read, when at least its bytes were there
		std::int32_t name_length{0}; // as read
		AddressLibraryHeader header;
	};

	// Reads the header up to the first entry; the format number is checked as soon as it is read.
	[[nodiscard]] AddressLibraryHeaderResult read_address_library_header(AddressLibraryStream& a_stream,
	                                                                     std::uint8_t a_expectedFormat) noexcept;

	// True when the bytes left cannot hold the announced entries, each of which takes at least its
	// type byte: the file was cut short, and no table needs to be made for it.
	[[nodiscard]] constexpr bool stream_too_short(std::size_t a_remaining, std::int32_t a_addressCount) noexcept
	{
		return a_addressCount > 0 && a_remaining < static_cast<std::uint64_t>(a_addressCount);
	}

	struct AddressLibraryUnpackResult
	{
		AddressLibraryStatus status{AddressLibraryStatus::ok};
		std::size_t decoded{0}; // slots filled; on failure, the index of the slot that failed
		std::uint8_t type{0};   // the type byte of the failing slot
		std::size_t scaled{0};  // entries that carried the scaling flag
		bool ascending{true};   // the ids came out in non-decreasing order
	};

	// Decodes one entry per slot of the table from the stream; slots after a failing one stay as
	// they were. The stream is left just after the last entry decoded.
	[[nodiscard]] AddressLibraryUnpackResult unpack_address_library(AddressLibraryStream& a_stream,
	                                                                std::int32_t a_pointerSize,
	                                                                std::span<AddressEntry> a_table) noexcept;

	// Sorts by id, ascending, unless the table already is.
	void sort_address_table(std::span<AddressEntry> a_table, bool a_knownAscending = false) noexcept;

	// The offset of an id in a table sorted by id; absent when the id is not in it.
	[[nodiscard]] std::optional<std::uint64_t> find_offset(std::span<const AddressEntry> a_table,
	                                                       std::uint64_t a_id) noexcept;
} // namespace REL
