/*
 * Serves stretches of an executable from memory or from an open file. The file source looks among
 * the stretches it already holds, then reads whole pages within its budget and keeps them, so
 * earlier spans stay valid.
 */
#include "install/ImageBytes.h"

#include <algorithm>
#include <new>

namespace tcmwd::check
{
	std::span<const std::byte> MemoryBytes::read(std::uint64_t a_offset, std::size_t a_count)
	{
		if (a_offset >= _bytes.size()) {
			return {};
		}
		const auto from = static_cast<std::size_t>(a_offset);
		return _bytes.subspan(from, std::min(a_count, _bytes.size() - from));
	}

	std::span<const std::byte> FileBytes::read(std::uint64_t a_offset, std::size_t a_count)
	{
		const auto end = _file.size();
		if (a_offset >= end || a_count == 0) {
			return {};
		}
		const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(a_count, end - a_offset));
		for (auto it = _stretches.rbegin(); it != _stretches.rend(); ++it) {
			if (a_offset >= it->offset && a_offset - it->offset < it->size) {
				const auto into = static_cast<std::size_t>(a_offset - it->offset);
				// A stretch that holds only the beginning won't do, since the result must be
				// contiguous.
				if (it->size - into >= count) {
					return {it->bytes.get() + into, count};
				}
			}
		}
		// Whole pages around the stretch asked for: the reader's small reads near each other share them.
		const std::uint64_t from = a_offset & ~(page - 1);
		// For 0x10 bytes at 0x1234 this reads 0x1000 to 0x2000, or to the file's end.
		const auto to = std::min<std::uint64_t>(end, (a_offset + count + page - 1) & ~(page - 1));
		const auto size = static_cast<std::size_t>(to - from);
		if (size > _budget - _read) {
			return {};
		}
		Stretch stretch{from, 0, nullptr};
		try {
			stretch.bytes = std::make_unique_for_overwrite<std::byte[]>(size);
			// Room is made first, so the push_back below cannot throw.
			_stretches.reserve(_stretches.size() + 1);
		} catch (const std::bad_alloc&) {
			return {};
		}
		_read += size;
		stretch.size = _file.read_at(from, {stretch.bytes.get(), size});
		const auto into = static_cast<std::size_t>(a_offset - from);
		const std::span<const std::byte> bytes{stretch.bytes.get() + std::min(into, stretch.size),
		                                       stretch.size > into ? std::min(count, stretch.size - into) : 0};
		// The move hands over the pointer, not the bytes, so the span stays valid.
		_stretches.push_back(std::move(stretch));
		return bytes;
	}
} // namespace tcmwd::check
