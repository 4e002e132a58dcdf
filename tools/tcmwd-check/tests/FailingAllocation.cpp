#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tcmwd::check::test
{
	namespace
	{
		std::atomic<bool> failing{false};
	} // namespace

	void fail_next_allocation() noexcept
	{
		failing = true;
	}

	void allow_allocations() noexcept
	{
		failing = false;
	}
} // namespace tcmwd::check::test

// Every form of allocation and release that a program may replace, but the aligned ones: all on
// malloc and free, so that none meets a release of another kind.
namespace
{
	void* allocate(std::size_t a_size) noexcept
	{
		if (tcmwd::check::test::failing.exchange(false)) {
			return nullptr;
		}
		return std::malloc(a_size == 0 ? 1 : a_size);
	}

	void* allocate_or_throw(std::size_t a_size)
	{
		if (void* block = allocate(a_size)) {
			return block;
		}
		throw std::bad_alloc{};
	}
} // namespace

void* operator new(std::size_t a_size)
{
	return allocate_or_throw(a_size);
}

void* operator new[](std::size_t a_size)
{
	return allocate_or_throw(a_size);
}

void* operator new(std::size_t a_size, const std::nothrow_t&) noexcept
{
	return allocate(a_size);
}

void* operator new[](std::size_t a_size, const std::nothrow_t&) noexcept
{
	return allocate(a_size);
}

void operator delete(void* a_block) noexcept
{
	std::free(a_block);
}

void operator delete[](void* a_block) noexcept
{
	std::free(a_block);
}

void operator delete(void* a_block, std::size_t) noexcept
{
	std::free(a_block);
}

void operator delete[](void* a_block, std::size_t) noexcept
{
	std::free(a_block);
}

void operator delete(void* a_block, const std::nothrow_t&) noexcept
{
	std::free(a_block);
}

void operator delete[](void* a_block, const std::nothrow_t&) noexcept
{
	std::free(a_block);
}
