/*
 * Owns one anonymous mapping, which a move hands over and the destructor releases.
 */
#include "SharedSection.h"

#include <sys/mman.h>

#include <utility>

namespace tcmwd::bench
{
	SharedSection::SharedSection(std::size_t a_size) noexcept
	{
		void* view = ::mmap(nullptr, a_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		// mmap reports failure, as for size 0, with MAP_FAILED and not null; the object then stays
		// unmapped.
		if (view != MAP_FAILED) {
			_view = view;
			_size = a_size;
		}
	}

	SharedSection::SharedSection(SharedSection&& a_other) noexcept
	    : _view(std::exchange(a_other._view, nullptr)), _size(std::exchange(a_other._size, 0))
	{}

	SharedSection& SharedSection::operator=(SharedSection&& a_other) noexcept
	{
		// Assigning to itself would otherwise unmap the view it should keep.
		if (this != &a_other) {
			unmap();
			_view = std::exchange(a_other._view, nullptr);
			_size = std::exchange(a_other._size, 0);
		}
		return *this;
	}

	SharedSection::~SharedSection()
	{
		unmap();
	}

	void SharedSection::unmap() noexcept
	{
		if (_view != nullptr) {
			::munmap(_view, _size);
			_view = nullptr;
			_size = 0;
		}
	}
} // namespace tcmwd::bench
