#pragma once

// The stand-in for the loader's paging-file section: a fresh shared anonymous mapping, whose
// pages the system hands out zero-filled on first touch as it does for a new section.

#include <cstddef>
#include <span>

#include "REL/AddressLibrary.h"

namespace tcmwd::bench
{
	class SharedSection
	{
	public:
		SharedSection() noexcept = default;
		explicit SharedSection(std::size_t a_size) noexcept;
		SharedSection(SharedSection&& a_other) noexcept;
		SharedSection& operator=(SharedSection&& a_other) noexcept;
		~SharedSection();

		[[nodiscard]] bool mapped() const noexcept { return _view != nullptr; }
		[[nodiscard]] void* view() const noexcept { return _view; }
		[[nodiscard]] std::size_t size() const noexcept { return _size; }
		[[nodiscard]] std::span<REL::AddressEntry> table() const noexcept
		{
			return {static_cast<REL::AddressEntry*>(_view), _size / sizeof(REL::AddressEntry)};
		}

	private:
		void unmap() noexcept;

		void* _view{nullptr};
		std::size_t _size{0};
	};
} // namespace tcmwd::bench
