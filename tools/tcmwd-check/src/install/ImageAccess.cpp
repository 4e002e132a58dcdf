/*
 * Answers address queries and reads from the executable's file as if it were loaded at its
 * preferred base. The constructor fixes the image's extent and the headers' share of it, and the
 * other methods turn an address into an offset from the base through rva_of before using them.
 * Queries describe the headers, a section or the gap around the offset, while reads go stretch by
 * stretch through file_data and leave zeros where the file gives nothing.
 */
#include "install/ImageAccess.h"

#include <algorithm>
#include <cstring>

namespace tcmwd::check
{
	namespace
	{
		// The loader maps the headers and each section in whole pages.
		constexpr std::uint64_t page_size = 0x1000;

		[[nodiscard]] constexpr std::uint64_t align_up(std::uint64_t a_value) noexcept
		{
			// The mask works because the page size is a power of two: 0x400 becomes 0x1000, and
			// 0x1000 stays as it is.
			return (a_value + page_size - 1) & ~(page_size - 1);
		}

		// Write access decides before the read flag is looked at, so a writable section counts as
		// readable too.
		[[nodiscard]] std::uint32_t protection_of(const PeSection& a_section) noexcept
		{
			const bool read = (a_section.characteristics & PeSection::read_flag) != 0;
			if (a_section.executable()) {
				if (a_section.writable()) {
					return REL::vm::protect_execute_readwrite;
				}
				return read ? REL::vm::protect_execute_read : REL::vm::protect_execute;
			}
			if (a_section.writable()) {
				return REL::vm::protect_readwrite;
			}
			return read ? REL::vm::protect_readonly : REL::vm::protect_noaccess;
		}
	} // namespace

	ImageAccess::ImageAccess(const PeImage& a_image, std::string a_fileName, const Hooks::EnginePlaces& a_places)
	    : _image(a_image), _fileName(std::move(a_fileName)), _places(a_places),
	      _base(static_cast<std::uintptr_t>(a_image.image_base())), _extent(a_image.image_size())
	{
		// Starts at the image size, so that an image without sections still bounds its headers.
		std::uint64_t lowest = _extent;
		for (const auto& section : _image.sections()) {
			// A section may end past the size the header states: with 0x3000 stated, one at 0x3000
			// of 0x800 bytes extends the image to 0x3800.
			_extent = std::max<std::uint64_t>(_extent, std::uint64_t{section.virtual_address} + section.mapped_size());
			lowest = std::min<std::uint64_t>(lowest, section.virtual_address);
		}
		// Capped at the lowest section, so that a query or read inside a section is never answered
		// from the headers.
		_headersExtent = std::min(align_up(_image.headers_size()), lowest);
		// An image that would reach past the end of the address space has no place there.
		if (_base > UINTPTR_MAX - _extent) {
			// With no extent, rva_of turns down every address, so queries fail and reads give
			// zeros.
			_extent = 0;
			_headersExtent = 0;
		}
	}

	std::optional<std::uint64_t> ImageAccess::rva_of(std::uint64_t a_address) const noexcept
	{
		// The first test keeps the unsigned subtraction from wrapping for an address below the
		// base.
		if (a_address < _base || a_address - _base >= _extent) {
			return std::nullopt;
		}
		return a_address - _base;
	}

	REL::vm::query_t ImageAccess::query(std::uintptr_t a_address) const noexcept
	{
		const auto rva = rva_of(a_address);
		if (!rva) {
			return {std::nullopt, REL::vm::error_invalid_address};
		}
		if (*rva < _headersExtent) {
			return {REL::vm::region_t{_base, static_cast<std::size_t>(_headersExtent), REL::vm::state_commit,
			                          REL::vm::protect_readonly},
			        0};
		}
		if (const auto* section = _image.section_at(*rva)) {
			return {REL::vm::region_t{_base + section->virtual_address, section->mapped_size(), REL::vm::state_commit,
			                          protection_of(*section)},
			        0};
		}
		// Between the sections the image's room is reserved, and nothing can be read there.
		std::uint64_t start = _headersExtent;
		std::uint64_t end = _extent;
		for (const auto& section : _image.sections()) {
			const std::uint64_t from = section.virtual_address;
			const auto to = from + section.mapped_size();
			// No section holds the address here, so each lies wholly below or above it. With
			// sections at 0x1000 to 0x1800 and 0x2000 to 0x2600, offset 0x1900 gives the gap
			// 0x1800 to 0x2000.
			if (to <= *rva) {
				start = std::max(start, to);
			} else if (from > *rva) {
				end = std::min(end, from);
			}
		}
		return {REL::vm::region_t{_base + static_cast<std::uintptr_t>(start), static_cast<std::size_t>(end - start),
		                          REL::vm::state_reserve, 0},
		        0};
	}

	std::optional<REL::vm::module_t> ImageAccess::module_at(std::uintptr_t a_address) const noexcept
	{
		if (!rva_of(a_address)) {
			return std::nullopt;
		}
		// Copying the name can throw, which would end the program in a noexcept method.
		try {
			return REL::vm::module_t{_fileName, _base};
		} catch (...) {
			return std::nullopt;
		}
	}

	std::span<const std::byte> ImageAccess::file_data(std::uint64_t a_rva, std::size_t a_count,
	                                                  std::uint64_t& a_stretch) const
	{
		const auto fileSize = _image.file_size();
		std::uint64_t from = 0;     // where the stretch's file data starts
		std::uint64_t data = 0;     // how much of it the file holds
		std::uint64_t into = a_rva; // how far into the stretch the address lies
		if (a_rva < _headersExtent) {
			a_stretch = _headersExtent - a_rva;
			data = _image.headers_size();
		} else if (const auto* section = _image.section_at(a_rva)) {
			into = a_rva - section->virtual_address;
			a_stretch = section->mapped_size() - into;
			from = section->raw_pointer;
			// File data past the mapped size is not mapped: 0x600 raw bytes in a section of 0x450
			// give 0x450.
			data = section->has_file_data() ? std::min(section->raw_size, section->mapped_size()) : 0;
		} else {
			// A gap moves the reader on by one byte, after which the address is looked up again.
			a_stretch = 1;
			return {};
		}
		// Both tests must pass before the subtractions below, which would otherwise wrap.
		if (into >= data || from + into >= fileSize) {
			return {};
		}
		const auto available = std::min<std::uint64_t>({data - into, fileSize - (from + into), a_count});
		return _image.file_bytes(from + into, static_cast<std::size_t>(available));
	}

	void ImageAccess::read(std::uintptr_t a_address, void* a_to, std::size_t a_count) const noexcept
	{
		auto* to = static_cast<std::byte*>(a_to);
		// Zeroed up front, so every early return or short read leaves defined bytes.
		std::memset(to, 0, a_count);
		std::size_t done = 0;
		while (done < a_count) {
			const auto rva = rva_of(std::uint64_t{a_address} + done);
			if (!rva) {
				return;
			}
			std::uint64_t stretch = 0;
			std::span<const std::byte> data;
			try {
				data = file_data(*rva, a_count - done, stretch);
			} catch (...) {
				stretch = 1; // what cannot be read reads as zeros
			}
			const auto copied = std::min<std::uint64_t>(data.size(), a_count - done);
			if (copied != 0) {
				std::memcpy(to + done, data.data(), static_cast<std::size_t>(copied));
			}
			// Past the file data the stretch reads as the zeros already there.
			done +=
			    static_cast<std::size_t>(std::max<std::uint64_t>(std::min<std::uint64_t>(stretch, a_count - done), 1));
		}
	}
} // namespace tcmwd::check
